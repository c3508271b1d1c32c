#include "run/answers.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "run/echoed_write.h"
#include "run/pause.h"
#include "run/run_state.h"

namespace {

using Clock = std::chrono::steady_clock;

// The longest answer line kept; a module's are a few characters. A longer one is radio data
// run into an answer, whose end is what counts: its last bytes are kept.
constexpr std::size_t answer_limit = 512;

// Takes the first line, or with `skip_empty` the first non-empty one (dropping the empty
// ones before it).
bool take(AnswerChannel& answers, std::string& line, bool skip_empty) {
  const std::lock_guard lock(answers.mutex);
  while (skip_empty && !answers.lines.empty() && answers.lines.front().empty())
    answers.lines.pop_front();
  if (answers.lines.empty()) return false;
  line = std::move(answers.lines.front());
  answers.lines.pop_front();
  return true;
}

// Adds `byte` to the line being received. True when it ended a line that was posted.
bool add(AnswerChannel& answers, char byte) {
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

// A deadline may pass while the reader has yet to take bytes that came in time: the process was
// stopped (Ctrl-Z, then fg) and both threads woke together, or the machine was busy. After the
// deadline: true when the reader has taken what waited on the line and a line came.
bool taken_after_catching_up(Run& run, std::string& line, bool skip_empty) {
  let_reader_catch_up(run);
  return !stop_requested(run.stop) && take(run.answers, line, skip_empty);
}

bool await(Run& run, std::string& line, long timeout_ms, bool skip_empty) {
  AnswerChannel& answers = run.answers;
  const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (take(answers, line, skip_empty)) return true;
    if (stop_requested(run.stop)) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return taken_after_catching_up(run, line, skip_empty);
    pollfd watch[2] = {{answers.posted, POLLIN, 0}, {run.stop.read_end, POLLIN, 0}};
    if (poll(watch, 2, static_cast<int>(left)) > 0 && (watch[0].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      const ssize_t got = read(answers.posted, &count, sizeof count);
      (void)got; // another wait may have emptied it: the lines are what count
    }
  }
}

// Wakes a writer waiting in await().
void signal_posted(const AnswerChannel& answers) {
  const std::uint64_t one = 1;
  const ssize_t written = write(answers.posted, &one, sizeof one);
  (void)written; // the counter only overflows after 2^64 lines
}

} // namespace

AnswerChannel::AnswerChannel() : posted(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (posted < 0) error = errno;
}

AnswerChannel::~AnswerChannel() {
  if (posted >= 0) close(posted);
}

void take_answer_byte(AnswerChannel& answers, char byte) {
  if (add(answers, byte)) signal_posted(answers);
}

void touch_answer_channel(AnswerChannel& answers) {
  const std::lock_guard lock(answers.mutex);
  answers.last_byte = Clock::now();
}

void post_frame(AnswerChannel& answers, std::string frame_data) {
  {
    const std::lock_guard lock(answers.mutex);
    answers.lines.push_back(std::move(frame_data));
  }
  signal_posted(answers);
}

bool await_answer(Run& run, std::string& line, long timeout_ms) {
  return await(run, line, timeout_ms, true);
}

bool await_line(Run& run, std::string& line, long timeout_ms) {
  return await(run, line, timeout_ms, false);
}

bool answer_goes_on(AnswerChannel& answers) {
  const std::lock_guard lock(answers.mutex);
  if (!answers.begun.empty()) return true;
  for (const std::string& line : answers.lines)
    if (!line.empty()) return true;
  return false;
}

long ms_since_answer_byte(AnswerChannel& answers) {
  const std::lock_guard lock(answers.mutex);
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - answers.last_byte)
          .count());
}

void drop_answers(AnswerChannel& answers) {
  const std::lock_guard lock(answers.mutex);
  answers.lines.clear();
  answers.begun_stale = !answers.begun.empty();
}

void start_answer_line(AnswerChannel& answers) {
  const std::lock_guard lock(answers.mutex);
  answers.lines.clear();
  answers.begun.clear();
  answers.begun_stale = false;
}
