#include "answers.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "command_mode.h"

bool wait_for_answers = false;
long answer_timeout_ms = 2000;

namespace {

// Function-local, so that they exist before the first use from either thread.
struct Channel {
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<std::string> lines;
};

Channel& channel() {
  static Channel instance;
  return instance;
}

} // namespace

void post_answer(std::string line) {
  Channel& answers = channel();
  {
    const std::lock_guard lock(answers.mutex);
    answers.lines.push_back(std::move(line));
  }
  answers.posted.notify_one();
}

bool await_answer(std::string& line, long timeout_ms) {
  Channel& answers = channel();
  std::unique_lock lock(answers.mutex);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const bool ready = answers.posted.wait_until(
      lock, until, [&answers] { return !answers.lines.empty() || end.load() != 0; });
  if (!ready || answers.lines.empty()) return false;
  line = std::move(answers.lines.front());
  answers.lines.pop_front();
  return true;
}

void drop_answers() {
  Channel& answers = channel();
  const std::lock_guard lock(answers.mutex);
  answers.lines.clear();
}

void wake_answer_waiter() {
  Channel& answers = channel();
  // Taking the lock orders the wake-up after a waiter's look at `end`.
  { const std::lock_guard lock(answers.mutex); }
  answers.posted.notify_all();
}
