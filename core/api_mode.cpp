#include "api_mode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <span>

#include "answers.h"
#include "at_order.h"
#include "echoed_write.h"
#include "frame_summary.h"
#include "line_writer.h"
#include "outcome.h"
#include "speed_search.h"
#include "speeds.h"
#include "stop_signal.h"
#include "transcript.h"

namespace {

using Clock = std::chrono::steady_clock;

// ND's last response comes when the node discovery time has passed: 0x19 x 100 ms as the
// module leaves the factory, and a margin.
constexpr long discovery_wait_ms = 2500 + 1000;

// A module at the wrong speed sends nothing that decodes; one at the right one answers a read
// within a few ms once the frame and its answer (some 20 bytes both ways) have crossed the line.
constexpr long probe_ms = 50;
constexpr std::size_t probe_bytes = 24;

// The writer's own: the last frame id used, and whether settings wait for an AC.
std::uint8_t last_frame_id = 0;
bool queued_pending = false;

ApiMode frame_mode(const Session& session) {
  return session.options.api_mode == 2 ? ApiMode::escaped : ApiMode::plain;
}

// A tool's line without its line end, as parse_order() takes it.
std::string_view order_text(std::string_view bytes) {
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
    bytes.remove_suffix(1);
  return bytes;
}

// Waits up to `timeout_ms` for the response to `frame_id`, passing over the others with a
// summary line. For ND, one response per node comes before a last one with no value: their
// records are joined, each ended by an empty line as in command mode.
bool await_response(std::uint8_t frame_id, long timeout_ms, AtResponse& response) {
  const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string records;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    std::string data;
    if (left <= 0 || !await_answer(data, left)) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    const std::span<const std::uint8_t> frame(bytes, data.size());
    AtResponse got;
    if (!api_parse_response(frame, got) || got.frame_id != frame_id) {
      show("(" + api_frame_summary(frame) + ")\n");
      continue;
    }
    if (got.command == "ND" && got.status == at_status_ok && !got.value.empty()) {
      NdRecord record;
      if (api_parse_nd(got.value, record)) records += api_nd_text(record) + "\n";
      continue;
    }
    response = std::move(got);
    if (response.command == "ND") response.value.assign(records.begin(), records.end());
    return true;
  }
}

// The answer as command mode shows it: the value, "OK" for a set or an execute, "ERROR".
std::string answer_text(const AtResponse& response) {
  if (response.status != at_status_ok) return "ERROR";
  if (response.command == "ND") return std::string(response.value.begin(), response.value.end());
  if (response.value.empty()) return "OK";
  return api_value_text(response.command, response.value);
}

// Sends one order and waits for its response. False when the line is lost or none came.
bool exchange(const Session& session, std::uint8_t type, const AtOrder& order, long timeout_ms,
              AtResponse& response, bool fresh_start = false) {
  last_frame_id = next_frame_id(last_frame_id);
  const ApiBytes frame = api_order_frame(type, last_frame_id, order, frame_mode(session));
  const std::string_view wire(reinterpret_cast<const char*>(frame.data()), frame.size());
  if (!write_frame(session, wire, fresh_start)) return false;
  return await_response(last_frame_id, timeout_ms, response);
}

// One try of speed mode auto: a read of AP, and the time its frame and answer need on the
// line at this speed and a short wait. What came before, at another speed, is flushed.
bool probe_here(const Session& session) {
  const AtOrder probe{"AP", {}};
  const long wait = probe_ms + line_time(probe_bytes, session.link.speed).count();
  AtResponse response;
  return exchange(session, frame_at_command, probe, wait, response, true);
}

void report_api_silence(const Session& session) {
  show_message("No answer from the module on " + std::string(session.link.path) + " at " +
               std::to_string(rate_of(session.link.speed)) + " bit/s\n");
}

} // namespace

bool enter_api_mode(const Session& session) {
  drop_answers();
  return session.options.auto_speed ? search_module_speed(session, probe_here) : true;
}

bool send_api_command(const Session& session, const ToolLine& line, std::string* reply) {
  AtOrder order;
  const OrderFault fault = parse_order(order_text(line.bytes), order);
  if (fault != OrderFault::none) {
    // What the module would have answered such a line in command mode.
    show(line.echo + "ERROR (" + order_fault_text(fault) + ")\n");
    note_error_answer();
    if (reply != nullptr) *reply = "ERROR";
    return true;
  }
  const std::uint8_t type = line.queued ? frame_at_queued : frame_at_command;
  const long timeout = order.command == "ND"
                           ? std::max(session.options.answer_timeout_ms, discovery_wait_ms)
                           : session.options.answer_timeout_ms;
  AtResponse response;
  if (!exchange(session, type, order, timeout, response)) {
    show(line.echo);
    note_silence();
    return false;
  }
  queued_pending = line.queued;
  const std::string answer = answer_text(response);
  if (answer == "ERROR") note_error_answer();
  const bool said_queued = line.queued && answer == "OK";
  show(line.echo + answer + (said_queued ? " (queued)\n" : "\n"));
  if (reply != nullptr) *reply = answer;
  return true;
}

bool leave_api_mode(const Session& session, std::string_view /*echo: no "atcn" to show*/) {
  if (no_module_found() || line_lost()) return false;
  if (!silence_noted() && queued_pending) {
    // The queued settings take effect together, and BD, sent last, only after this answer.
    AtResponse response;
    if (exchange(session, frame_at_command, AtOrder{"AC", {}}, session.options.answer_timeout_ms,
                 response)) {
      queued_pending = false;
      const std::string answer = answer_text(response);
      if (answer == "ERROR") note_error_answer();
      show("atac\r\n" + answer + "\n");
      return true;
    }
    note_silence();
  }
  if (silence_noted()) {
    report_api_silence(session);
    return false;
  }
  return true;
}
