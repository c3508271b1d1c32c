#include "api_mode.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <span>

#include "answers.h"
#include "at_order.h"
#include "discovery_time.h"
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

// ND's last response comes when the node discovery time NT (tenths of a second) has passed;
// the wait adds a margin.
constexpr long discovery_unit_ms = 100;
constexpr long discovery_margin_ms = 1000;

// A module at the wrong speed sends nothing that decodes; one at the right one answers a read
// within a few ms once the frame and its answer (some 20 bytes both ways) have crossed the line.
constexpr long probe_ms = 100;
constexpr std::size_t probe_bytes = 24;

// The writer's own: the last frame id used, and whether settings wait for an AC. The ids start
// where the process id says, so that a late answer to the run before is not taken for one of
// this run's (the command letters are checked too).
std::uint8_t last_frame_id = static_cast<std::uint8_t>(getpid());
bool queued_pending = false;

ApiMode frame_mode(const Session& session) {
  return session.options.api_mode == 2 ? ApiMode::escaped : ApiMode::plain;
}

// A tool's line as parse_order() takes it: without its line end, and without the blanks and
// line feeds before it, which the module passes over in command mode too.
std::string_view order_text(std::string_view bytes) {
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
    bytes.remove_suffix(1);
  while (!bytes.empty() && (bytes.front() == ' ' || bytes.front() == '\n'))
    bytes.remove_prefix(1);
  return bytes;
}

bool same_command(const std::string& got, const std::string& sent) {
  return got.size() == 2 && std::toupper(static_cast<unsigned char>(got[0])) == sent[0] &&
         std::toupper(static_cast<unsigned char>(got[1])) == sent[1];
}

// Waits up to `timeout_ms` for the response to `frame_id` and `command`, passing over the
// others with a summary line. For ND, one response per node comes before a last one with no
// value: their records are joined, each ended by an empty line as in command mode.
bool await_response(std::uint8_t frame_id, const std::string& command, long timeout_ms,
                    AtResponse& response) {
  const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string records;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    std::string data;
    if (left <= 0 || !await_answer(data, left)) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    const std::span<const std::uint8_t> frame(bytes, data.size());
    AtResponse got;
    if (!api_parse_response(frame, got) || got.frame_id != frame_id ||
        !same_command(got.command, command)) {
      show(api_frame_summary_line(frame));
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

// Sends one order and waits for its response. False when the line is lost or none came. Each
// try of speed mode auto flushes what was waiting: a frame begun at another speed is none.
bool exchange(const Session& session, std::uint8_t type, const AtOrder& order, long timeout_ms,
              AtResponse& response, bool fresh_start = false) {
  last_frame_id = next_frame_id(last_frame_id);
  const ApiBytes frame = api_order_frame(type, last_frame_id, order, frame_mode(session));
  const std::string_view wire(reinterpret_cast<const char*>(frame.data()), frame.size());
  if (!write_frame(session, wire, fresh_start)) return false;
  return await_response(last_frame_id, order.command, timeout_ms, response);
}

// How long to wait for ND's last response: the module's NT, read first, and a margin.
long discovery_wait_ms(const Session& session) {
  long discovery_ms = default_discovery_time_ms;
  AtResponse response;
  if (exchange(session, frame_at_queued, AtOrder{"NT", {}}, session.options.answer_timeout_ms,
               response) &&
      response.status == at_status_ok && !response.value.empty() && response.value.size() <= 2) {
    long discovery_time = 0;
    for (const std::uint8_t byte : response.value)
      discovery_time = discovery_time * 256 + byte;
    discovery_ms = discovery_time * discovery_unit_ms;
  }
  return std::max(session.options.answer_timeout_ms, discovery_ms + discovery_margin_ms);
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
  // A read goes queued too: it then never applies settings that an interrupted run left
  // queued in the module.
  const std::uint8_t type = line.queued ? frame_at_queued : frame_at_command;
  const long timeout =
      order.command == "ND" ? discovery_wait_ms(session) : session.options.answer_timeout_ms;
  AtResponse response;
  if (!exchange(session, type, order, timeout, response)) {
    // A stop (a signal, a lost line) is no silence of the module, and a line lost says so.
    if (!stop_requested()) {
      show(line.echo);
      note_silence();
    }
    return false;
  }
  const bool sets = line.queued && !order.parameter.empty();
  if (sets || type == frame_at_command) queued_pending = sets;
  const std::string answer = answer_text(response);
  if (answer == "ERROR") note_error_answer();
  // The echo with its answer, in one piece: a summary line of the reader's never cuts it.
  show(line.echo + answer + (sets && answer == "OK" ? " (queued)\n" : "\n"));
  if (reply != nullptr) *reply = answer;
  return true;
}

bool leave_api_mode(const Session& session, std::string_view /*echo: no "atcn" to show*/) {
  if (no_module_found() || line_lost() || stop_requested()) return false;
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
    if (!stop_requested()) note_silence();
  }
  if (silence_noted()) {
    report_api_silence(session);
    return false;
  }
  return true;
}
