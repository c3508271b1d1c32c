#pragma once
// API mode's exchange of one request: its frame (an AT command to the module on the line, or a
// remote AT command to another over the air), and the response that answers it, told apart by
// frame id, command letters and, for a remote module, the source address.

#include <cstdint>
#include <span>
#include <string>

#include "api/api_frame.h"
#include "catalog/request.h"
#include "run/echoed_write.h"

struct Run;
struct ToolLine;

/// Whether a setting the module took waits for an AC: its echo then says " (queued)".
enum class SettingWaits { no, yes };

/// One request as a frame carries it.
struct FrameRequest {
  Target target;
  Effect applies = Effect::at_the_end; ///< at once applies what waits too; else queued for AC
  std::string command;                 ///< upper case
  std::span<const std::uint8_t> parameter = {};
};

/// A read of `command` from the module on the line, queued: it applies nothing that waits.
inline FrameRequest local_read(std::string command) {
  return {Target{}, Effect::at_the_end, std::move(command), {}};
}

/// A request in flight: what its response must carry.
struct InFlight {
  std::uint8_t frame_id = 0;
  std::string command; ///< upper case
  Target target;
  std::size_t bytes = 0; ///< the frame's length on the wire
};

/// Writes the frame of `request`, after what `start` says of what came before, and notes it in
/// `sent`. False once the line is lost.
bool send_request_frame(Run& run, const FrameRequest& request, InFlight& sent,
                        FrameStart start = FrameStart::drop_answers);
/// Whether `got` answers `sent`.
bool answers_request(const AtResponse& got, const InFlight& sent);
/// The answer that `got` gives to a request other than ND.
Answer answer_of(const AtResponse& got);
/// Waits up to `timeout_ms` for the response to `sent`, passing over the others with a summary
/// line. For ND, one response per node comes before a last one with no value: their records are
/// gathered, and the wait counts from the last of them; a discovery whose closing response never
/// came keeps the records that did. False when none came or the stop was requested.
bool await_response(Run& run, const InFlight& sent, long timeout_ms, Answer& answer);
/// send_request_frame() and await_response() in one.
bool exchange(Run& run, const FrameRequest& request, long timeout_ms, Answer& answer,
              FrameStart start = FrameStart::drop_answers);
/// What the transcript shows for `line` once `answer` came: the echo with the answer (and
/// " (queued)" for a setting that waits), or, for a remote module that did not answer, the echo
/// and "No answer from the remote module ADDR - WHY" on a line of its own.
std::string answer_lines(const Run& run, const ToolLine& line, const Answer& answer,
                         SettingWaits waits);
/// What answer_lines() shows after the echo.
std::string answer_after_echo(const Run& run, const ToolLine& line, const Answer& answer,
                              SettingWaits waits);
/// With --quiet, shows the "No answer from the remote module" line of `answer`, an error line
/// that a quiet run keeps, once for each module, and returns true; false when there is none or
/// the run is not quiet.
bool show_quiet_failure(Run& run, const ToolLine& line, const Answer& answer);

/// Shows the echo of `line` as its request goes, as command mode shows a line once written,
/// and returns where the transcript then stands.
std::uint64_t show_sent(Run& run, const ToolLine& line);
/// exchange() of `request` for `line`, with show_sent() once its frame is out: `mark` is where
/// the transcript then stood (0 when it did not go).
bool exchange_shown(Run& run, const ToolLine& line, const FrameRequest& request, long timeout_ms,
                    Answer& answer, std::uint64_t& mark);
/// Shows `after_echo` (what comes after the echo of `line`) when the answer comes: right after
/// the echo while nothing else was shown since `mark`, else with the echo again on a line of
/// its own, so that it is never taken for another request's answer.
void show_after_echo(Run& run, const ToolLine& line, std::uint64_t mark,
                     const std::string& after_echo);
/// show_after_echo() of what `answer` shows (answer_after_echo()); with --quiet, the line of a
/// remote module that did not answer, as show_quiet_failure() shows it.
void show_answer(Run& run, const ToolLine& line, std::uint64_t mark, const Answer& answer,
                 SettingWaits waits);
