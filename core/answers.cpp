/*
 * Passes complete answer lines from the reader's thread to the writer through a locked queue
 * paired with an eventfd. Posting queues the line and then raises the counter; waiting takes from
 * the queue first and sleeps in a poll only when it is empty. The queue alone decides whether a
 * line exists, and the counter merely wakes the sleeper, so a stale wakeup costs one extra pass of
 * the loop.
 */
#include "answers.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>

#include "outcome.h"
#include "stop_signal.h"

namespace {

using Clock = std::chrono::steady_clock;

// Function-local, so that it exists before the first use from either thread. `posted` becomes
// readable when a line is added, so that a wait polls it beside the stop signal.
struct Channel {
  std::mutex mutex;
  std::deque<std::string> lines;
  int posted = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
};

Channel& channel() {
  static Channel instance;
  return instance;
}

bool take(Channel& answers, std::string& line) {
  const std::lock_guard lock(answers.mutex);
  if (answers.lines.empty()) return false;
  line = std::move(answers.lines.front());
  answers.lines.pop_front();
  return true;
}

} // namespace

void post_answer(std::string line) {
  Channel& answers = channel();
  {
    // The line is queued before the counter is raised, so a wait woken by the counter finds it.
    const std::lock_guard lock(answers.mutex);
    answers.lines.push_back(std::move(line));
  }
  const std::uint64_t one = 1;
  const ssize_t written = write(answers.posted, &one, sizeof one);
  (void)written; // the counter only overflows after 2^64 lines
}

bool await_answer(std::string& line, long timeout_ms) {
  Channel& answers = channel();
  const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Taking comes before the stop check, so a line already queued is still delivered after a
    // stop.
    if (take(answers, line)) return true;
    if (stop_requested()) return false;
    // Rounded up: with 0.4 ms left, poll sleeps 1 ms instead of spinning on a timeout of 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd watch[2] = {{answers.posted, POLLIN, 0}, {stop_fd(), POLLIN, 0}};
    if (poll(watch, 2, static_cast<int>(left)) > 0 && (watch[0].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      // One read resets the counter however many lines were posted; the rest are found by take()
      // before the next poll.
      const ssize_t got = read(answers.posted, &count, sizeof count);
      (void)got; // another wait may have emptied it: the lines are what count
    }
  }
}

void drop_answers() {
  Channel& answers = channel();
  const std::lock_guard lock(answers.mutex);
  // The counter stays raised, so the next wait may wake once for nothing and then sleep out its
  // remaining time.
  answers.lines.clear();
}

bool await_ok(long timeout_ms, bool is_a_try) {
  // One deadline covers the whole wait, so other lines arriving steadily cannot prolong it.
  const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string line;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0 || !await_answer(line, left)) break;
    if (line == "OK") return true;
  }
  if (!is_a_try) note_silence();
  return false;
}

bool await_reply(long timeout_ms, std::string* reply) {
  std::string line;
  if (!await_answer(line, timeout_ms)) {
    note_silence();
    return false;
  }
  // Compared before the move below, which empties `line`.
  if (line == "ERROR") note_error_answer();
  if (reply != nullptr) *reply = std::move(line);
  return true;
}
