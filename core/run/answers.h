#pragma once
// The answer channel of answer-driven runs (--wait, API mode): the reader hands over what the
// module sent, as answer lines or response frames, and the writer waits on it instead of
// sleeping. The answer to a line is the first non-empty line that arrives after the line was
// written; an answer of several lines takes the lines after it, empty ones included, from here
// too.

#include <chrono>
#include <deque>
#include <mutex>
#include <string>

struct Run;

struct AnswerChannel {
  AnswerChannel();
  ~AnswerChannel();
  AnswerChannel(const AnswerChannel&) = delete;
  AnswerChannel& operator=(const AnswerChannel&) = delete;

  std::mutex mutex;
  std::deque<std::string> lines;
  std::string begun;        ///< the line being received
  bool begun_stale = false; ///< it began before the writer's last line went out
  std::chrono::steady_clock::time_point last_byte = std::chrono::steady_clock::now();
  int posted = -1; ///< an eventfd, readable once a line is added; -1 when none could be made
  int error = 0;   ///< why there is none
};

/// Reader: one byte the module sent, a line end included (a CR has become one already).
/// Empty lines are no answer on their own: a module that ends its lines with CR LF, or
/// doubles a CR, sends them between its answers. Only ND's records end with them.
void take_answer_byte(AnswerChannel& answers, char byte);
/// Reader: a byte came, whatever it is, for ms_since_answer_byte().
void touch_answer_channel(AnswerChannel& answers);
/// Reader, in API mode: one whole answer, the frame data of an AT command response.
void post_frame(AnswerChannel& answers, std::string frame_data);
/// Writer: takes the next answer line, passing over empty ones. False when none came within
/// `timeout_ms` or the stop was requested.
bool await_answer(Run& run, std::string& line, long timeout_ms);
/// Writer: takes the next line, empty or not, as await_answer() does.
bool await_line(Run& run, std::string& line, long timeout_ms);
/// Writer: whether more of the module's bytes have come since the line it took last: a
/// non-empty line not taken yet, or a line begun.
bool answer_goes_on(AnswerChannel& answers);
/// Milliseconds since the reader took the module's last byte.
long ms_since_answer_byte(AnswerChannel& answers);
/// Writer, right before a line whose answer it will wait for: what arrived before the write is
/// no answer to it, the lines not taken yet and a line begun but not ended alike.
void drop_answers(AnswerChannel& answers);
/// Writer, right before "+++": as drop_answers(), but the line begun so far is discarded, so
/// that stray bytes before "+++" (radio data, noise) do not join its "OK".
void start_answer_line(AnswerChannel& answers);
