#include "answers.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>

#include "error_text.h"
#include "stop_signal.h"

namespace {

using Clock = std::chrono::steady_clock;

// The longest answer line kept; a module's are a few characters. A longer one is radio data
// run into an answer, whose end is what counts: its last bytes are kept.
constexpr std::size_t answer_limit = 512;

// Function-local, so that it exists before the first use from either thread. `posted` becomes
// readable when a line is added, so that a wait polls it beside the stop signal.
struct Channel {
  std::mutex mutex;
  std::deque<std::string> lines;
  std::string begun;        // the line being received
  bool begun_stale = false; // it began before the writer's last line went out
  Clock::time_point last_byte = Clock::now();
  int posted = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
};

Channel& channel() {
  static Channel instance;
  return instance;
}

// Takes the first line, or with `skip_empty` the first non-empty one (dropping the empty
// ones before it).
bool take(Channel& answers, std::string& line, bool skip_empty) {
  const std::lock_guard lock(answers.mutex);
  while (skip_empty && !answers.lines.empty() && answers.lines.front().empty())
    answers.lines.pop_front();
  if (answers.lines.empty()) return false;
  line = std::move(answers.lines.front());
  answers.lines.pop_front();
  return true;
}

// Adds `byte` to the line being received. True when it ended a line that was posted.
bool add(Channel& answers, char byte) {
  const std::lock_guard lock(answers.mutex);
  answers.last_byte = Clock::now();
  if (byte != '\n') {
    if (answers.begun.size() >= answer_limit) answers.begun.erase(0, 1);
    answers.begun += byte;
    return false;
  }
  const bool posted = !answers.begun_stale;
  if (posted) answers.lines.push_back(std::move(answers.begun));
  answers.begun.clear();
  answers.begun_stale = false;
  return posted;
}

bool await(std::string& line, long timeout_ms, bool skip_empty) {
  Channel& answers = channel();
  const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (take(answers, line, skip_empty)) return true;
    if (stop_requested()) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd watch[2] = {{answers.posted, POLLIN, 0}, {stop_fd(), POLLIN, 0}};
    if (poll(watch, 2, static_cast<int>(left)) > 0 && (watch[0].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      const ssize_t got = read(answers.posted, &count, sizeof count);
      (void)got; // another wait may have emptied it: the lines are what count
    }
  }
}

// Wakes a writer waiting in await().
void signal_posted(const Channel& answers) {
  const std::uint64_t one = 1;
  const ssize_t written = write(answers.posted, &one, sizeof one);
  (void)written; // the counter only overflows after 2^64 lines
}

} // namespace

void take_answer_byte(char byte) {
  Channel& answers = channel();
  if (add(answers, byte)) signal_posted(answers);
}

bool open_answer_channel() {
  if (channel().posted >= 0) return true;
  std::fprintf(stderr, "Unable to start - %s\n", error_text(errno));
  return false;
}

void post_frame(std::string frame_data) {
  Channel& answers = channel();
  {
    const std::lock_guard lock(answers.mutex);
    answers.lines.push_back(std::move(frame_data));
  }
  signal_posted(answers);
}

bool await_answer(std::string& line, long timeout_ms) { return await(line, timeout_ms, true); }

bool await_line(std::string& line, long timeout_ms) { return await(line, timeout_ms, false); }

bool answer_goes_on() {
  Channel& answers = channel();
  const std::lock_guard lock(answers.mutex);
  if (!answers.begun.empty()) return true;
  for (const std::string& line : answers.lines)
    if (!line.empty()) return true;
  return false;
}

long ms_since_answer_byte() {
  Channel& answers = channel();
  const std::lock_guard lock(answers.mutex);
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - answers.last_byte)
          .count());
}

void drop_answers() {
  Channel& answers = channel();
  const std::lock_guard lock(answers.mutex);
  answers.lines.clear();
  answers.begun_stale = !answers.begun.empty();
}

void start_answer_line() {
  Channel& answers = channel();
  const std::lock_guard lock(answers.mutex);
  answers.lines.clear();
  answers.begun.clear();
  answers.begun_stale = false;
}

bool await_ok(long timeout_ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string line;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0 || !await_answer(line, left)) return false;
    if (line.ends_with("OK")) return true;
  }
}
