#include "run/port_line.h"

#include <poll.h>
#include <signal.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace {

// How many times the process went on after a stop. A stop leaves no trace on the monotonic
// clock that the run could tell from a slow wake-up: only the signal says so.
std::atomic<unsigned> continues{0};
static_assert(std::atomic<unsigned>::is_always_lock_free,
              "the handler may only touch lock-free state");

extern "C" void on_continue(int /*number*/) { continues.fetch_add(1); }

// The handler counts and does nothing else; the continue itself is the kernel's, as ever.
void count_continues() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = on_continue;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGCONT, &action, nullptr) == 0;
  }();
  (void)installed;
}

constexpr short lost_events = POLLHUP | POLLERR;

itimerspec at(Time deadline) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
  // A deadline of 0 would disarm the timer.
  const long long when = ns > 0 ? ns : 1;
  // The zero interval makes it fire once. 2,500,000,000 ns becomes 2 s and 500,000,000 ns.
  return {{0, 0},
          {static_cast<time_t>(when / 1'000'000'000), static_cast<long>(when % 1'000'000'000)}};
}

short events_of(LineWatch watch) {
  switch (watch) {
  case LineWatch::input: return POLLIN;
  case LineWatch::output: return POLLOUT;
  case LineWatch::none:
  case LineWatch::hang_up: break;
  }
  // poll() reports a hang-up or an error even when no events are asked for, which is all that
  // hang_up needs.
  return 0;
}

} // namespace

PortLine::PortLine(SerialLink& line)
    : link_(line), timer_fd_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {
  count_continues();
  continues_ = continues.load();
}

PortLine::~PortLine() {
  if (timer_fd_ >= 0) close(timer_fd_);
}

Ready PortLine::wait(const Watch& watch) {
  enum { line, stop, terminal, timer, count };
  pollfd fds[count] = {
      {watch.line == LineWatch::none ? -1 : link_.port_fd, events_of(watch.line), 0},
      {watch.stop_fd, POLLIN, 0},
      {watch.terminal_fd, POLLOUT, 0},
      {-1, POLLIN, 0}};
  int timeout = -1;
  if (watch.deadline != Time::max()) {
    const Time now = std::chrono::steady_clock::now();
    if (watch.deadline <= now) {
      timeout = 0;
    } else if (const itimerspec when = at(watch.deadline);
               timer_fd_ >= 0 &&
               (armed_ == watch.deadline ||
                timerfd_settime(timer_fd_, TFD_TIMER_ABSTIME, &when, nullptr) == 0)) {
      armed_ = watch.deadline;
      fds[timer].fd = timer_fd_;
    } else {
      timeout = static_cast<int>(ms_between(now, watch.deadline));
    }
  }
  Ready ready;
  const int polled = poll(fds, count, timeout);
  // A stop that came while the run was between two waits counts too.
  const unsigned continued = continues.load();
  ready.continued = continued != continues_;
  continues_ = continued;
  if (polled < 0) {
    ready.error = errno;
    return ready;
  }
  if ((fds[timer].revents & POLLIN) != 0) {
    std::uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t got = ::read(timer_fd_, &expirations, sizeof expirations);
    armed_ = Time::min(); // fired: the next wait sets it again
  }
  const short line_events = fds[line].revents;
  ready.bad_line = (line_events & POLLNVAL) != 0;
  ready.line_lost = (line_events & lost_events) != 0;
  ready.line_input = watch.line == LineWatch::input && (line_events & (POLLIN | lost_events)) != 0;
  ready.line_output = (line_events & POLLOUT) != 0;
  ready.stop = fds[stop].revents != 0;
  ready.terminal = fds[terminal].revents != 0;
  return ready;
}

Transfer PortLine::read(std::span<char> buffer) {
  const ssize_t got = ::read(link_.port_fd, buffer.data(), buffer.size());
  if (got < 0) return {0, errno};
  return {static_cast<std::size_t>(got), 0};
}

Transfer PortLine::write(std::string_view bytes) {
  const ssize_t put = ::write(link_.port_fd, bytes.data(), bytes.size());
  if (put < 0) return {0, errno};
  return {static_cast<std::size_t>(put), 0};
}

void PortLine::flush_input() { tcflush(link_.port_fd, TCIFLUSH); }

void PortLine::drop_output() { tcflush(link_.port_fd, TCOFLUSH); }

bool PortLine::set_speed(speed_t speed, std::string& reason) {
  return set_line_speed(link_, speed, reason);
}
