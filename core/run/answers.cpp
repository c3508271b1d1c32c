#include "run/answers.h"

#include "run/run_loop.h"
#include "run/run_state.h"

namespace {

// The longest answer line kept; a module's are a few characters. A longer one is radio data
// run into an answer, whose end is what counts: its last bytes are kept.
constexpr std::size_t answer_limit = 512;

// Which lines a wait takes.
enum class Lines { answers, every_line };

// Takes the first line, or only the first non-empty one (dropping the empty ones before it).
bool take(AnswerChannel& answers, std::string& line, Lines lines) {
  while (lines == Lines::answers && !answers.lines.empty() && answers.lines.front().empty())
    answers.lines.pop_front();
  if (answers.lines.empty()) return false;
  line = std::move(answers.lines.front());
  answers.lines.pop_front();
  return true;
}

bool await(Run& run, std::string& line, long timeout_ms, Lines lines) {
  // The loop takes what waits on the line before it gives up at the deadline: bytes that came
  // in time are the answer even when the process woke late (Ctrl-Z, then fg; a busy machine).
  return run_until(run, after_ms(run.clock.now(), timeout_ms),
                   [&] { return take(run.answers, line, lines); });
}

} // namespace

void take_answer_byte(AnswerChannel& answers, char byte) {
  if (byte != '\n') {
    if (answers.begun.size() >= answer_limit) answers.begun.erase(0, 1);
    answers.begun += byte;
    return;
  }
  if (!answers.begun_stale) answers.lines.push_back(std::move(answers.begun));
  answers.begun.clear();
  answers.begun_stale = false;
}

void post_frame(AnswerChannel& answers, std::string frame_data) {
  answers.lines.push_back(std::move(frame_data));
}

bool await_answer(Run& run, std::string& line, long timeout_ms) {
  return await(run, line, timeout_ms, Lines::answers);
}

bool await_line(Run& run, std::string& line, long timeout_ms) {
  return await(run, line, timeout_ms, Lines::every_line);
}

bool answer_goes_on(const AnswerChannel& answers) {
  if (!answers.begun.empty()) return true;
  for (const std::string& line : answers.lines)
    if (!line.empty()) return true;
  return false;
}

void drop_answers(AnswerChannel& answers) {
  answers.lines.clear();
  answers.begun_stale = !answers.begun.empty();
}

void start_answer_line(AnswerChannel& answers) {
  answers.lines.clear();
  answers.begun.clear();
  answers.begun_stale = false;
}
