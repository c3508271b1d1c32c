#include "command_mode.h"

#include <poll.h>
#include <pthread.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <cstring>

#include "exit_status.h"
#include "line_io.h"
#include "serial_link.h"
#include "stop_signal.h"

std::atomic<int> end{0};

namespace {

std::atomic<bool> lost{false};
int (*writer_function)() = nullptr;
pthread_t reader_thread{};
pthread_t writer_thread{};
bool reader_started = false;
bool writer_started = false;

void* run_reader(void* /*unused*/) {
  read_serial();
  return nullptr;
}

void* run_writer(void* /*unused*/) {
  writer_function();
  return nullptr;
}

bool write_line(std::string_view line) {
  if (lost.load()) return false;
  const int error = write_all(sd, line);
  if (error != 0) {
    report_lost(error_text(error));
    return false;
  }
  return true;
}

// The kernel lets a poll timeout run late by 0.1 % of its length, 2 ms of the guard time; a
// timer descriptor runs late by the thread's timer slack (50 us) only, and wakes it just once.
int pause_timer() {
  static const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  return timer;
}

// Waits `ms`, cut short only when the line is lost, so that a dead run ends at once.
bool pause_ms(long ms) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long until_ns = static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec +
                             static_cast<long long>(ms) * 1'000'000;
  const itimerspec deadline{{0, 0},
                            {static_cast<time_t>(until_ns / 1'000'000'000),
                             static_cast<long>(until_ns % 1'000'000'000)}};
  const int timer = pause_timer();
  pollfd watch[2] = {{stop_fd(), POLLIN, 0}, {timer, POLLIN, 0}};
  if (timer < 0 || timerfd_settime(timer, TFD_TIMER_ABSTIME, &deadline, nullptr) != 0) {
    // No timer to be had: a plain poll, a little late on long waits.
    const int stopped = poll(watch, 1, static_cast<int>(ms));
    return stopped <= 0 && !lost.load();
  }
  while (poll(watch, 2, -1) < 0 && errno == EINTR) {
  }
  std::uint64_t expirations = 0;
  if ((watch[1].revents & POLLIN) != 0) {
    const ssize_t got = read(timer, &expirations, sizeof expirations);
    (void)got;
  }
  return !lost.load();
}

} // namespace

bool start_reader() {
  if (!open_stop_signal() || pthread_create(&reader_thread, nullptr, run_reader, nullptr) != 0) {
    std::fputs("Cannot create thread1 , exiting \n ", stdout);
    return false;
  }
  reader_started = true;
  return true;
}

bool start_writer(int (*writer)()) {
  writer_function = writer;
  if (pthread_create(&writer_thread, nullptr, run_writer, nullptr) != 0) {
    std::fputs("Cannot create thread2 , exiting \n ", stdout);
    return false;
  }
  writer_started = true;
  return true;
}

bool enter_command_mode() {
  if (!write_line("+++")) return false;
  show("+++\n");
  return pause_ms(guard_time_ms);
}

bool send_command(std::string_view line, std::string_view echo) {
  if (!write_line(line)) return false;
  show(echo);
  return pause_ms(pacing_ms);
}

bool leave_command_mode() { return write_line("atcn\r\n"); }

void raise_end() {
  if (end.exchange(1) == 0) signal_stop();
}

void report_lost(const char* reason) {
  if (!lost.exchange(true)) {
    std::fprintf(stderr, "Lost the serial port %s - %s\n", serialPort, reason);
  }
  raise_end();
}

void wait_for_end() {
  while (end.load() == 0)
    sleep_ms(end_poll_ms);
}

int finish_run() {
  raise_end();
  if (writer_started) pthread_join(writer_thread, nullptr);
  if (reader_started) pthread_join(reader_thread, nullptr);
  writer_started = reader_started = false;
  return lost.load() ? exit_port_failure : exit_completed;
}

int run_with_writer(int (*writer)()) {
  if (!start_reader()) return exit_port_failure;
  if (!start_writer(writer)) {
    finish_run();
    return exit_port_failure;
  }
  wait_for_end();
  return finish_run();
}
