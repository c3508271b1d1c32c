#pragma once
// Answer-driven runs (--wait): the reader hands over the module's bytes, this channel makes
// them answer lines, and the writer waits on it instead of sleeping. The answer to a line is
// the first non-empty line that arrives after the line was written; an answer of several
// lines (long_answers.h) takes the lines after it, empty ones included, from here too.

#include <string>

/// Reader: one byte the module sent, a line end included (a CR has become one already).
/// Empty lines are no answer on their own: a module that ends its lines with CR LF, or
/// doubles a CR, sends them between its answers. Only ND's records end with them.
void take_answer_byte(char byte);
/// Makes the channel's wake-up descriptor. False, after saying why on stderr, when the system
/// has none to spare: every wait would then run to its full timeout.
bool open_answer_channel();
/// Reader, in API mode: one whole answer, the frame data of an AT command response.
void post_frame(std::string frame_data);
/// Writer: takes the next answer line, passing over empty ones. False when none came within
/// `timeout_ms` or the stop was requested.
bool await_answer(std::string& line, long timeout_ms);
/// Writer: takes the next line, empty or not, as await_answer() does.
bool await_line(std::string& line, long timeout_ms);
/// Writer: whether more of the module's bytes have come since the line it took last: a
/// non-empty line not taken yet, or a line begun.
bool answer_goes_on();
/// Milliseconds since the reader took the module's last byte.
long ms_since_answer_byte();
/// Writer, right before a line whose answer it will wait for: what arrived before the write is
/// no answer to it, the lines not taken yet and a line begun but not ended alike.
void drop_answers();
/// Writer, right before "+++": as drop_answers(), but the line begun so far is discarded, so
/// that stray bytes before "+++" (radio data, noise) do not join its "OK".
void start_answer_line();
/// Waits up to `timeout_ms` for the "OK" to "+++", passing over any other line. Radio data
/// right before it, with no line end of its own, runs into the same line: a line that ends in
/// "OK" is taken for it too.
bool await_ok(long timeout_ms);
