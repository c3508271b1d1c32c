#pragma once
// The answer channel of answer-driven runs (--wait, API mode): the protocol's side of the loop
// hands over what the module sent, as answer lines or response frames, and the run's steps
// wait on it instead of sleeping. The answer to a line is the first non-empty line that
// arrives after the line was written; an answer of several lines takes the lines after it,
// empty ones included, from here too.

#include <deque>
#include <string>

struct Run;

struct AnswerChannel {
  std::deque<std::string> lines;
  std::string begun;        ///< the line being received
  bool begun_stale = false; ///< it began before the run's last line went out
};

/// One byte the module sent, a line end included (a CR has become one already). Empty lines
/// are no answer on their own: a module that ends its lines with CR LF, or doubles a CR,
/// sends them between its answers. Only ND's records end with them.
void take_answer_byte(AnswerChannel& answers, char byte);
/// API mode: one whole answer, the frame data of an AT command response.
void post_frame(AnswerChannel& answers, std::string frame_data);
/// Takes the next answer line, passing over empty ones. False when none came within
/// `timeout_ms` or the stop was requested.
bool await_answer(Run& run, std::string& line, long timeout_ms);
/// Takes the next line, empty or not, as await_answer() does.
bool await_line(Run& run, std::string& line, long timeout_ms);
/// Whether more of the module's bytes have come since the line taken last: a non-empty line
/// not taken yet, or a line begun.
bool answer_goes_on(const AnswerChannel& answers);
/// Right before a line whose answer the run will wait for: what arrived before the write is
/// no answer to it, the lines not taken yet and a line begun but not ended alike.
void drop_answers(AnswerChannel& answers);
/// Right before "+++": as drop_answers(), but the line begun so far is discarded, so that
/// stray bytes before "+++" (radio data, noise) do not join its "OK".
void start_answer_line(AnswerChannel& answers);
