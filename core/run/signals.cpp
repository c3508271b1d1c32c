#include "run/signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "base/exit_status.h"

namespace {

std::atomic<int> caught{0};
std::atomic<int> wake_descriptor{-1};
// The line and its settings as found: written before the handler can need them.
std::atomic<int> restore_fd{-1};
termios restore_settings{};
// A hold: set and read by the run's own thread, and read by the handler.
std::atomic<bool> held{false};
const char* held_message = nullptr;
bool held_message_shown = false;
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free state");

constexpr int stopping_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Only async-signal-safe work here: the flag, a pipe's write and one tcsetattr.
extern "C" void on_stopping_signal(int number) {
  int none = 0;
  if (!caught.compare_exchange_strong(none, number)) {
    if (held.load()) return;
    if (const int fd = restore_fd.load(); fd >= 0) tcsetattr(fd, TCSANOW, &restore_settings);
    _exit(exit_signal_base + number);
  }
  // The code it interrupted may be about to read errno.
  const int saved_errno = errno;
  wake(wake_descriptor.load());
  errno = saved_errno;
}

} // namespace

void catch_signals() {
  struct sigaction action {};
  action.sa_handler = on_stopping_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int number : stopping_signals)
    sigaddset(&action.sa_mask, number);
  for (const int number : stopping_signals)
    sigaction(number, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

void wake_on_signal(int descriptor) { wake_descriptor.store(descriptor); }

void restore_on_second_signal(int fd, const termios& found) {
  restore_fd.store(-1);
  if (fd < 0) return;
  restore_settings = found;
  restore_fd.store(fd);
}

int caught_signal() { return caught.load(); }

void hold_signals(const char* message) {
  if (!held.load() || message != held_message) held_message_shown = false;
  held_message = message;
  held.store(true);
  // A signal before the hold began is no held one: the step waits for none it did not see.
  if (caught.load() != 0) held_message_shown = true;
}

void release_signals() { held.store(false); }

bool signals_held() { return held.load(); }

const char* take_held_message() {
  if (!held.load() || caught.load() == 0 || held_message_shown || held_message == nullptr)
    return nullptr;
  held_message_shown = true;
  return held_message;
}

void wake(int descriptor) {
  if (descriptor < 0) return;
  // A full pipe is readable already: the one failure that can happen needs nothing done.
  const char byte = 1;
  const ssize_t written = write(descriptor, &byte, 1);
  (void)written;
}

void die_of_caught_signal() {
  const int number = caught_signal();
  if (number == 0) return;
  signal(number, SIG_DFL);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
}
