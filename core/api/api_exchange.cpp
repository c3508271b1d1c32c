/*
 * Sends one AT request as an API frame, waits for the response that belongs to it and turns the
 * outcome into transcript text. Sending fills an InFlight with the frame ID, command and target,
 * and the waiting loop takes frames from the reader until one matches that record. For display,
 * the echo goes out after the frame is written and yields a mark; the answer later uses that mark
 * to tell whether it can still follow its echo directly. The ID counter, the discovery's state,
 * the open echo and the failures already reported sit in the run's ApiModeState, which these steps
 * share.
 */
#include "api/api_exchange.h"

#include <algorithm>

#include "api/api_state.h"
#include "api/api_values.h"
#include "catalog/catalog.h"
#include "catalog/hide_keys.h"
#include "catalog/order.h"
#include "catalog/tool_line.h"
#include "run/answers.h"
#include "run/progress_line.h"
#include "run/run_state.h"

namespace {

ApiMode frame_mode(const Run& run) {
  return run.protocol.escaped ? ApiMode::escaped : ApiMode::plain;
}

// A status byte outside the four named ones still counts as an answer: it becomes the general
// error, not silence.
AnswerStatus status_of(std::uint8_t status) {
  switch (status) {
  case at_status_ok: return AnswerStatus::ok;
  case at_status_invalid_command: return AnswerStatus::invalid_command;
  case at_status_invalid_parameter: return AnswerStatus::invalid_parameter;
  case at_status_transmission_failed: return AnswerStatus::transmission_failed;
  default: return AnswerStatus::error;
  }
}

ApiBytes request_frame(const Run& run, const FrameRequest& request, std::uint8_t frame_id) {
  // A local request carries this choice in its frame type, a remote one in the apply bit of its
  // options.
  const bool at_once = request.applies == Effect::at_once;
  const Target& target = request.target;
  if (!target.remote) {
    return api_at_command(at_once ? frame_at_command : frame_at_queued, frame_id, request.command,
                          request.parameter, frame_mode(run));
  }
  // Only one of the two addresses is real; the other is set to its "unknown" value.
  // answers_request() therefore compares only the address that was used here.
  const RemoteDestination to = target.by_my
                                   ? RemoteDestination{address64_unknown, target.address16}
                                   : RemoteDestination{target.address64, address16_unknown};
  const ApiBytes data = api_remote_command_data(frame_id, to, at_once ? remote_apply : 0,
                                                request.command, request.parameter);
  return api_frame(data, frame_mode(run));
}

} // namespace

bool send_request_frame(Run& run, const FrameRequest& request, InFlight& sent, FrameStart start) {
  ApiModeState& api = api_of(run);
  api.last_frame_id = next_frame_id(api.last_frame_id);
  if (api.frames_sent == 0) api.first_frame_id = api.last_frame_id;
  // The count stops at 255. If it came round to 0, the next request would overwrite
  // first_frame_id.
  if (api.frames_sent < 0xFF) ++api.frames_sent;
  sent = {api.last_frame_id, request.command, request.target};
  const ApiBytes frame = request_frame(run, request, sent.frame_id);
  sent.bytes = frame.size();
  const std::string_view wire(reinterpret_cast<const char*>(frame.data()), frame.size());
  return write_frame(run, wire, start);
}

// Frame IDs are one byte and come round again, so a matching ID is not enough: the command, local
// or remote, and the remote source must agree too. The length is checked before the letters are
// converted.
bool answers_request(const AtResponse& got, const InFlight& sent) {
  if (got.frame_id != sent.frame_id || got.command.size() != 2 ||
      command_letters(got.command) != sent.command || got.remote != sent.target.remote) {
    return false;
  }
  if (!got.remote) return true;
  return sent.target.by_my ? got.source16 == sent.target.address16
                           : got.source64 == sent.target.address64;
}

Answer answer_of(const AtResponse& got) {
  return {status_of(got.status), api_value_text(got.command, got.value), {}};
}

namespace {

// A discovery's status line on a terminal: the nodes found so far. Returns how long the wait
// for the next frame may last before the line's time is drawn again.
long show_discovery(Run& run, const Answer& answer, long left) {
  Transcript& transcript = run.transcript;
  const Time now = run.clock.now();
  const Time since = transcript.progress.started ? transcript.progress.since : now;
  show_progress(transcript,
                progress_text({true, answer.nodes.size(), 0, 0},
                              std::chrono::duration_cast<std::chrono::milliseconds>(now - since)),
                now);
  // With the status line on, the wait is cut to one redraw interval; otherwise the caller waits
  // for all the time left.
  return transcript.progress.on ? std::min(left, static_cast<long>(progress_interval.count()))
                                : left;
}

} // namespace

// Returns false on a stop, or when time runs out with no record collected. An ERROR from the
// module returns true with its status in `answer`. After false, answer.status still reads ok from
// the reset below, so callers must go by the return value.
bool await_response(Run& run, const InFlight& sent, long timeout_ms, Answer& answer) {
  Time until = after_ms(run.clock.now(), timeout_ms);
  const bool discovery = is_command_for(sent.command, CommandUse::discover);
  ApiModeState& api = api_of(run);
  if (discovery) api.discovery_open = true;
  answer = {AnswerStatus::ok, {}, {}};
  for (;;) {
    // Worked out anew on each pass, because arriving records move `until`.
    const Time due = answer_due(run, until, timeout_ms);
    // A stop leaves the discovery running: the record tells the next run until when.
    if (discovery) api.discovery_end = due;
    const long left = ms_between(run.clock.now(), due);
    std::string data;
    bool came = false;
    // With no time left nothing is awaited, `came` stays false and the pass ends as a timeout.
    if (left > 0) {
      const long wait = discovery ? show_discovery(run, answer, left) : left;
      came = await_answer(run, data, wait);
      // Only the status line's time ran out: the wait goes on.
      if (!came && wait < left && !stop_requested(run.stop)) continue;
    }
    if (!came) {
      if (stop_requested(run.stop)) return false;
      if (discovery) api.discovery_open = false;
      // A discovery that went silent after some records still succeeds with those; only an empty
      // one counts as no answer.
      if (answer.nodes.empty()) return false;
      show_aside(run, "(the module did not end the discovery: " +
                          std::to_string(answer.nodes.size()) + " records came)\n");
      break;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    const std::span<const std::uint8_t> frame(bytes, data.size());
    AtResponse got;
    // A frame that is not ours is handed on without moving `until`, so unrelated traffic does not
    // extend the wait here.
    if (!api_parse_response(frame, got) || !answers_request(got, sent)) {
      pass_over_frame(run, frame);
      continue;
    }
    // Any matching response ends an ordinary request. A discovery gets many under one frame ID:
    // with three nodes, three responses carry a record and a fourth, empty one ends it. A status
    // other than ok ends it as well, keeping the records so far.
    if (!discovery || got.status != at_status_ok || got.value.empty()) {
      if (discovery) api.discovery_open = false;
      const Answer last = answer_of(got);
      answer.status = last.status;
      if (!discovery) answer.value = last.value;
      break;
    }
    // A record that cannot be parsed is left out, yet it still extends the wait below.
    if (NdRecord record; api_parse_nd(got.value, record)) answer.nodes.push_back(std::move(record));
    // Records can take longer on a slow line than NT.
    until = std::max(until, after_ms(run.clock.now(), run.options.answer_timeout_ms));
  }
  // Only a discovery has nodes, so an ordinary answer's value passes through unchanged.
  for (const NdRecord& node : answer.nodes)
    answer.value += nd_record_text(node) + "\n";
  return true;
}

bool exchange(Run& run, const FrameRequest& request, long timeout_ms, Answer& answer,
              FrameStart start) {
  InFlight sent;
  return send_request_frame(run, request, sent, start) &&
         await_response(run, sent, timeout_ms, answer);
}

namespace {

// "No answer from the remote module ADDR - WHY" for a remote module that did not answer;
// empty for any other answer.
std::string remote_failure_line(const Run& run, const ToolLine& line, const Answer& answer) {
  const Target& target = line.request.target;
  // Gives text only for silence or a failed transmission of a remote module. Local requests and
  // ERROR answers return empty and are worded elsewhere.
  if (!target.remote || (answer.status != AnswerStatus::no_answer &&
                         answer.status != AnswerStatus::transmission_failed)) {
    return {};
  }
  const std::string why =
      answer.status == AnswerStatus::transmission_failed
          ? "the transmission failed"
          : "none within " + std::to_string(run.options.answer_timeout_ms) + " ms";
  // A short address is a node's MY, which a user may have meant as part of another address.
  const std::string who = target.by_my ? "with MY 0x" + address_text(target) +
                                             " (an address of 1 to 4 hex digits is a node's MY; "
                                             "its 64-bit address has 16)"
                                       : address_text(target);
  return "No answer from the remote module " + who + " - " + why + "\n";
}

} // namespace

std::string answer_after_echo(const Run& run, const ToolLine& line, const Answer& answer,
                              SettingWaits waits) {
  if (std::string failure = remote_failure_line(run, line, answer); !failure.empty()) {
    // An echo without a line end would run into the failure text, so a newline goes first.
    const bool open = !line.echo.empty() && line.echo.back() != '\n';
    return (open ? "\n" : "") + failure;
  }
  // A discovery shows its records, none when no node answered.
  const bool records =
      is_command_for(command_letters(line.request.letters), CommandUse::discover) &&
      answered_ok(answer);
  // Each record already ends its own line, so this last newline leaves an empty line after them;
  // with no records it is all that is printed.
  return (records ? answer.value : answer_text(answer)) +
         (waits == SettingWaits::yes ? " (queued)\n" : "\n");
}

// True means the failure is dealt with and the caller must not print the answer as well. Outside
// quiet mode, or without a failure, it returns false and the normal path shows the answer.
bool show_quiet_failure(Run& run, const ToolLine& line, const Answer& answer) {
  if (!run.transcript.quiet) return false;
  if (refused_by_module(answer)) {
    // The transcript would show the ERROR after its line: the status 3 needs a line that says
    // which.
    const Request& request = line.request;
    const std::string sent =
        request.verbatim ? *request.verbatim : "at" + request.letters + request.parameter;
    const std::string who = request.target.remote
                                ? "The remote module " + address_text(request.target)
                                : std::string("The module");
    show_message(run.transcript, who + " answered ERROR to " + hide_keys(sent) + "\n");
    return true;
  }
  const std::string failure = remote_failure_line(run, line, answer);
  if (failure.empty()) return false;
  // One line a module: its other requests fail the same way.
  std::vector<Target>& said = api_of(run).failures_said;
  const Target& target = line.request.target;
  // A repeated failure of the same target prints nothing but still returns true, so the reason
  // shown is that of its first failure.
  if (std::none_of(said.begin(), said.end(),
                   [&](const Target& each) { return same_target(each, target); })) {
    said.push_back(target);
    show_message(run.transcript, failure);
  }
  return true;
}

std::string answer_lines(const Run& run, const ToolLine& line, const Answer& answer,
                         SettingWaits waits) {
  return line.echo + answer_after_echo(run, line, answer, waits);
}

// Returns the transcript's position just after the echo. An earlier open echo is closed first, so
// that two requests never share a line.
std::uint64_t show_sent(Run& run, const ToolLine& line) {
  end_open_echo(run);
  if (line.echo.empty()) return run.transcript.shown;
  show_line(run.transcript, line.echo);
  api_of(run).echo_open = true;
  return run.transcript.shown;
}

bool exchange_shown(Run& run, const ToolLine& line, const FrameRequest& request, long timeout_ms,
                    Answer& answer, std::uint64_t& mark) {
  InFlight sent;
  // Stays 0 when the frame could not be written; the echo is shown only for a request that went
  // out.
  mark = 0;
  if (!send_request_frame(run, request, sent)) return false;
  mark = show_sent(run, line);
  return await_response(run, sent, timeout_ms, answer);
}

void show_after_echo(Run& run, const ToolLine& line, std::uint64_t mark,
                     const std::string& after_echo) {
  // Right after the echo, unless something came since, or the echo was left out for a
  // terminal that fell behind.
  if (run.transcript.shown == mark && run.transcript.kept_from + line.echo.size() <= mark) {
    show(run.transcript, after_echo);
  } else {
    show_line(run.transcript, line.echo + after_echo);
  }
  end_open_echo(run);
}

void show_answer(Run& run, const ToolLine& line, std::uint64_t mark, const Answer& answer,
                 SettingWaits waits) {
  // The failure message has replaced the answer, so only the open echo is left to close.
  if (show_quiet_failure(run, line, answer)) {
    end_open_echo(run);
    return;
  }
  show_after_echo(run, line, mark, answer_after_echo(run, line, answer, waits));
}
