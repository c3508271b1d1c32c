#include "signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "exit_status.h"
#include "stop_signal.h"

namespace {

std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free state");

constexpr int stopping_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Only async-signal-safe work here: the flags and the stop pipe's write (stop_signal.h) are,
// and the writer, which wakes on the pipe, does the rest.
extern "C" void on_stopping_signal(int number) {
  int none = 0;
  if (!caught.compare_exchange_strong(none, number)) _exit(exit_signal_base + number);
  // The code it interrupted may be about to read errno.
  const int saved_errno = errno;
  request_stop();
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

int caught_signal() { return caught.load(); }
