#include "command_mode.h"

#include <poll.h>
#include <pthread.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "answers.h"
#include "exit_status.h"
#include "line_io.h"
#include "sequence.h"
#include "serial_link.h"
#include "stop_signal.h"

std::atomic<int> end{0};
bool auto_speed = false;

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> lost{false};
std::atomic<bool> error_answer{false}; // the module answered ERROR to a line
std::atomic<bool> silent{false};       // an answer did not come within the timeout
bool no_module = false;                // speed mode auto found no module
// The last write to the port; until the first, when the run started.
Clock::time_point last_write = Clock::now();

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

// The kernel lets a poll timeout run late by 0.1 % of its length, 2 ms of the guard time; a
// timer descriptor runs late by the thread's timer slack (50 us) only, and wakes it just once.
int pause_timer() {
  static const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  return timer;
}

// Waits for the answer to the line just sent; an ERROR is noted and the run goes on.
bool await_reply(std::string* reply) {
  std::string line;
  if (!await_answer(line, answer_timeout_ms)) {
    if (!lost.load()) silent.store(true);
    return false;
  }
  if (line == "ERROR") error_answer.store(true);
  if (reply != nullptr) *reply = std::move(line);
  return true;
}

void report_silence() {
  std::fprintf(stderr, "No answer from the module on %s at %d bit/s\n", serialPort, rate_of(speed));
}

} // namespace

bool write_line(std::string_view line) {
  if (lost.load()) return false;
  const int error = write_all(sd, line);
  last_write = Clock::now();
  if (error != 0) {
    report_lost(error_text(error));
    return false;
  }
  return true;
}

bool pause_ms(long ms) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long until_ns = static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec +
                             static_cast<long long>(ms) * 1'000'000;
  const itimerspec deadline{
      {0, 0},
      {static_cast<time_t>(until_ns / 1'000'000'000), static_cast<long>(until_ns % 1'000'000'000)}};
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

bool await_ok(bool is_a_try) {
  const auto until = Clock::now() + std::chrono::milliseconds(answer_timeout_ms);
  std::string line;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0 || !await_answer(line, left)) break;
    if (line == "OK") return true;
  }
  if (!lost.load() && !is_a_try) silent.store(true);
  return false;
}

long ms_since_last_write() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_write).count());
}

void note_no_module() { no_module = true; }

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
  if (auto_speed) return find_module_speed();
  drop_answers();
  if (!write_line("+++")) return false;
  show("+++\n");
  return wait_for_answers ? await_ok() : pause_ms(guard_time_ms);
}

bool send_command(std::string_view line, std::string_view echo, std::string* reply) {
  if (wait_for_answers) drop_answers();
  if (!write_line(line)) return false;
  show(echo);
  return wait_for_answers ? await_reply(reply) : pause_ms(pacing_ms);
}

bool leave_command_mode(std::string_view echo) {
  // Never in command mode, and nothing to leave.
  if (no_module) return false;
  if (wait_for_answers) drop_answers();
  if (!write_line("atcn\r\n")) return false;
  show(echo);
  if (silent.load()) {
    report_silence();
    return false;
  }
  if (wait_for_answers && !await_ok()) {
    report_silence();
    return false;
  }
  return true;
}

void send_lines(const ToolLine* lines, std::size_t count, std::optional<std::string>* replies) {
  if (enter_command_mode()) {
    for (std::size_t i = 0; i < count; ++i) {
      std::string reply;
      if (!send_command(lines[i].line, lines[i].echo, &reply)) break;
      replies[i] = std::move(reply);
    }
  }
  leave_command_mode();
  raise_end();
}

void raise_end() {
  if (end.exchange(1) == 0) {
    signal_stop();
    wake_answer_waiter();
  }
}

void report_lost(const char* reason) {
  if (!lost.exchange(true)) {
    std::fprintf(stderr, "Lost the serial port %s - %s\n", serialPort, reason);
  }
  raise_end();
}

void wait_for_end() {
  if (wait_for_answers) {
    // Answer-driven runs end the moment the writer is done.
    pollfd stop{stop_fd(), POLLIN, 0};
    while (end.load() == 0)
      poll(&stop, 1, -1);
    return;
  }
  while (end.load() == 0)
    sleep_ms(end_poll_ms);
}

int finish_run() {
  raise_end();
  if (writer_started) pthread_join(writer_thread, nullptr);
  if (reader_started) pthread_join(reader_thread, nullptr);
  writer_started = reader_started = false;
  if (lost.load()) return exit_port_failure;
  if (silent.load() || no_module) return exit_no_answer;
  return error_answer.load() ? exit_error_answer : exit_completed;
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
