#include "api_mode.h"

#include <algorithm>
#include <chrono>
#include <span>

#include "answers.h"
#include "api_values.h"
#include "catalog.h"
#include "echoed_write.h"
#include "frame_reader.h"
#include "frame_summary.h"
#include "hide_keys.h"
#include "run_state.h"
#include "speed_search.h"
#include "speeds.h"
#include "tool_line.h"

namespace {

using Clock = std::chrono::steady_clock;

// ND's last response comes when the node discovery time NT (tenths of a second) has passed;
// the wait adds a margin.
constexpr long discovery_unit_ms = 100;
constexpr long discovery_margin_ms = 1000;
// The module's default NT, 0x19 tenths of a second.
constexpr long default_nt_ms = 0x19L * discovery_unit_ms;

// A module at the wrong speed sends nothing that decodes; one at the right one answers a read
// within a few ms once the frame and its answer (some 20 bytes both ways) have crossed the line.
constexpr long probe_ms = 100;
constexpr std::size_t probe_bytes = 24;

ApiMode frame_mode(const Run& run) {
  return run.protocol.escaped ? ApiMode::escaped : ApiMode::plain;
}

bool same_command(const std::string& got, const std::string& sent) {
  return got.size() == 2 && command_letters(got) == sent;
}

AnswerStatus status_of(std::uint8_t status) {
  switch (status) {
  case at_status_ok: return AnswerStatus::ok;
  case at_status_invalid_command: return AnswerStatus::invalid_command;
  case at_status_invalid_parameter: return AnswerStatus::invalid_parameter;
  default: return AnswerStatus::error;
  }
}

// Waits up to `timeout_ms` for the response to `frame_id` and `command`, passing over the
// others with a summary line. For ND, one response per node comes before a last one with no
// value: their records are gathered.
bool await_response(Run& run, std::uint8_t frame_id, const std::string& command, long timeout_ms,
                    Answer& answer) {
  const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::vector<NdRecord> nodes;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    std::string data;
    if (left <= 0 || !await_answer(run, data, left)) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    const std::span<const std::uint8_t> frame(bytes, data.size());
    AtResponse got;
    if (!api_parse_response(frame, got) || got.frame_id != frame_id ||
        !same_command(got.command, command)) {
      show(run.transcript, api_frame_summary_line(frame));
      continue;
    }
    const bool discovery = command == "ND";
    if (discovery && got.status == at_status_ok && !got.value.empty()) {
      if (NdRecord record; api_parse_nd(got.value, record)) nodes.push_back(std::move(record));
      continue;
    }
    answer.status = status_of(got.status);
    if (discovery) {
      for (const NdRecord& node : nodes)
        answer.value += nd_record_text(node) + "\n";
      answer.nodes = std::move(nodes);
    } else {
      answer.value = api_value_text(command, got.value);
    }
    return true;
  }
}

// Sends one command and waits for its response. False when the line is lost or none came.
// Each try of speed mode auto flushes what was waiting: a frame begun at another speed is none.
bool exchange(Run& run, std::uint8_t type, const std::string& command,
              std::span<const std::uint8_t> parameter, long timeout_ms, Answer& answer,
              bool fresh_start = false) {
  run.api.last_frame_id = next_frame_id(run.api.last_frame_id);
  const ApiBytes frame =
      api_at_command(type, run.api.last_frame_id, command, parameter, frame_mode(run));
  const std::string_view wire(reinterpret_cast<const char*>(frame.data()), frame.size());
  if (!write_frame(run, wire, fresh_start)) return false;
  return await_response(run, run.api.last_frame_id, command, timeout_ms, answer);
}

// How long to wait for ND's last response: the module's NT, read first, and a margin.
long discovery_wait_ms(Run& run) {
  long discovery_ms = default_nt_ms;
  Answer nt;
  if (exchange(run, frame_at_queued, "NT", {}, run.options.answer_timeout_ms, nt) &&
      nt.status == AnswerStatus::ok && !nt.value.empty() && nt.value.size() <= 4) {
    discovery_ms = std::stol(nt.value, nullptr, 16) * discovery_unit_ms;
  }
  return std::max(run.options.answer_timeout_ms, discovery_ms + discovery_margin_ms);
}

// One try of speed mode auto: a read of AP, and the time its frame and answer need on the
// line at this speed and a short wait. What came before, at another speed, is flushed.
bool probe_here(Run& run) {
  const long wait = probe_ms + line_time(probe_bytes, run.link.speed).count();
  Answer answer;
  return exchange(run, frame_at_command, "AP", {}, wait, answer, true);
}

// The silence, and the likely cause: a module that is not in the API mode asked for.
void report_api_silence(Run& run) {
  const std::string path = run.link.path;
  const std::string option = run.protocol.escaped ? "--api=escaped" : "--api";
  const std::string ap = run.protocol.escaped ? "2" : "1";
  show_message(run.transcript,
               "No answer from the module on " + path + " at " +
                   std::to_string(rate_of(run.link.speed)) + " bit/s\n" + option +
                   " needs a module with AP=" + ap + ": set it with rfsend --wait " + path + " " +
                   mode_of(run.link.speed) + " atap" + ap +
                   " atwr; at another speed, speed_mode auto finds it\n");
}

void take_frame_byte(Run& run, char byte) { read_frame_byte(run, byte); }

} // namespace

bool enter_api_mode(Run& run) {
  drop_answers(run.answers);
  return run.options.auto_speed ? search_module_speed(run, probe_here) : true;
}

Answer send_api_command(Run& run, const ToolLine& line) {
  const Request& request = line.request;
  if (request.fault == OrderFault::not_at_command) {
    // A frame carries a command and its parameter: there is nothing to send for this one.
    show(run.transcript, "Not an AT command:" + hide_keys(request.verbatim.value_or("")) + "\n");
    return {AnswerStatus::refused, {}, {}};
  }
  if (request.fault != OrderFault::none) {
    // What the module would have answered such a line in command mode.
    show(run.transcript, line.echo + "ERROR (" + order_fault_text(request.fault) + ")\n");
    return {AnswerStatus::error, {}, {}};
  }
  const std::string command = command_letters(request.letters);
  // A read goes queued too: it then never applies settings that an interrupted run left
  // queued in the module.
  const std::uint8_t type = request.apply ? frame_at_command : frame_at_queued;
  const long timeout = command == "ND" ? discovery_wait_ms(run) : run.options.answer_timeout_ms;
  const ApiBytes parameter = parameter_bytes(command, request.parameter);
  Answer answer;
  if (!exchange(run, type, command, parameter, timeout, answer)) {
    // A stop (a signal, a lost line) is no silence of the module, and a line lost says so.
    if (stop_requested(run.stop)) return {AnswerStatus::stopped, {}, {}};
    show(run.transcript, line.echo);
    note_silence(run);
    return {AnswerStatus::no_answer, {}, {}};
  }
  const bool sets = !request.apply && !parameter.empty();
  if (sets || request.apply) run.api.queued_pending = sets;
  const bool queued = sets && answered_ok(answer);
  // A discovery shows its records, none when no node answered.
  const std::string shown =
      command == "ND" && answered_ok(answer) ? answer.value : answer_text(answer);
  // The echo with its answer, in one piece: a summary line of the reader's never cuts it.
  show(run.transcript, line.echo + shown + (queued ? " (queued)\n" : "\n"));
  return answer;
}

bool leave_api_mode(Run& run, std::string_view /*echo: no "atcn" to show*/) {
  if (run.outcome.no_module.load() || run.outcome.lost.load() || stop_requested(run.stop))
    return false;
  if (!run.outcome.silent.load() && run.api.queued_pending) {
    // The queued settings take effect together, and BD, sent last, only after this answer.
    Answer answer;
    if (exchange(run, frame_at_command, "AC", {}, run.options.answer_timeout_ms, answer)) {
      run.api.queued_pending = false;
      if (refused_by_module(answer)) run.outcome.error_answer.store(true);
      show(run.transcript, "atac\r\n" + answer_text(answer) + "\n");
      return true;
    }
    note_silence(run);
  }
  if (run.outcome.silent.load()) {
    report_api_silence(run);
    return false;
  }
  return true;
}

const Protocol api_mode_protocol{
    "API mode",       true,           false, false, take_frame_byte, finish_frames, enter_api_mode,
    send_api_command, leave_api_mode,
};

const Protocol api_escaped_protocol{
    "API mode with escapes", true,          false,          true,
    take_frame_byte,         finish_frames, enter_api_mode, send_api_command,
    leave_api_mode,
};
