#include "run/pause.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "run/run_state.h"

// The kernel lets a poll timeout run late by 0.1 % of its length, 2 ms of the guard time; a
// timer descriptor runs late by the thread's timer slack (50 us) only, and wakes it just once.
PauseTimer::PauseTimer() : fd(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)) {}

PauseTimer::~PauseTimer() {
  if (fd >= 0) close(fd);
}

void sleep_ms(long ms) {
  timespec left{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

bool pause_ms(Run& run, long ms) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long until_ns = static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec +
                             static_cast<long long>(ms) * 1'000'000;
  const itimerspec deadline{
      {0, 0},
      {static_cast<time_t>(until_ns / 1'000'000'000), static_cast<long>(until_ns % 1'000'000'000)}};
  const int timer = run.timer.fd;
  pollfd watch[2] = {{run.stop.read_end, POLLIN, 0}, {timer, POLLIN, 0}};
  if (timer < 0 || timerfd_settime(timer, TFD_TIMER_ABSTIME, &deadline, nullptr) != 0) {
    poll(watch, 1, static_cast<int>(ms));
    return !stop_requested(run.stop);
  }
  while (poll(watch, 2, -1) < 0 && errno == EINTR) {
  }
  std::uint64_t expirations = 0;
  if ((watch[1].revents & POLLIN) != 0) {
    const ssize_t got = read(timer, &expirations, sizeof expirations);
    (void)got;
  }
  return !stop_requested(run.stop);
}
