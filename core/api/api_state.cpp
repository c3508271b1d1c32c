#include "api/api_state.h"

#include <algorithm>
#include <chrono>

#include "api/api_frame.h"
#include "api/frame_summary.h"
#include "catalog/catalog.h"
#include "catalog/order.h"
#include "module/discovery_time.h"
#include "run/run_state.h"

std::unique_ptr<SessionState> make_api_state(const Protocol& protocol) {
  return std::make_unique<ApiModeState>(protocol.escaped ? ApiMode::escaped : ApiMode::plain);
}

ApiModeState& api_of(Run& run) {
  // Made by make_api_state(): the run's protocol is API mode.
  return static_cast<ApiModeState&>(*run.session);
}

const ApiModeState& api_of(const Run& run) {
  return static_cast<const ApiModeState&>(*run.session);
}

void show_aside(Run& run, const std::string& line) {
  ApiModeState& api = api_of(run);
  if (api.echo_open) {
    api.held += line;
  } else {
    show_line(run.transcript, line);
  }
}

void end_open_echo(Run& run) {
  ApiModeState& api = api_of(run);
  // Cleared before the early return, so that later asides show at once even when nothing was held.
  api.echo_open = false;
  if (api.held.empty()) return;
  show_line(run.transcript, api.held);
  api.held.clear();
}

namespace {

// The longest NT the 802.15.4 modules take, 0xFC tenths of a second, and a margin: a record's
// discovery ends no later than this after now, whoever wrote the record.
constexpr long longest_discovery_ms = 0xFCL * 100 + 1000;
// After a record of a discovery whose end no record told, the rest of it at the default NT.
constexpr long leftover_record_ms = default_discovery_time_ms + 1000;

std::int64_t ns_of(Time at) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

std::uint8_t frame_id_before(std::uint8_t id) {
  return id <= 1 ? std::uint8_t{0xFF} : static_cast<std::uint8_t>(id - 1);
}

// The API mode state of `run`, or none for a run in command mode.
ApiModeState* api_state_of(const Run& run) {
  return dynamic_cast<ApiModeState*>(run.session.get());
}

bool is_discovery(const AtResponse& response) {
  return !response.remote && response.command.size() == 2 &&
         is_command_for(command_letters(response.command), CommandUse::discover);
}

// A response of the discovery a run before left running: a record keeps the module at it for
// up to NT more, and the closing response (or a refusal) ends it.
void note_leftover_discovery(Run& run, const AtResponse& response) {
  ApiModeState& api = api_of(run);
  const Time now = run.clock.now();
  if (response.status == at_status_ok && !response.value.empty()) {
    api.leftover_discovery = true;
    api.leftover_discovery_end =
        std::max(api.leftover_discovery_end, after_ms(now, leftover_record_ms));
  } else {
    api.leftover_discovery = false;
    api.leftover_discovery_end = now;
  }
}

} // namespace

void take_frame_memory(Run& run, const RecalledLine& recalled) {
  ApiModeState* api = api_state_of(run);
  if (api == nullptr || !recalled.found) return;
  const LineMemory& memory = recalled.memory;
  if (memory.next_frame_id != 0) api->last_frame_id = frame_id_before(memory.next_frame_id);
  if (memory.discovery_end_ns <= 0) return;
  const Time now = run.clock.now();
  const std::int64_t left_ns = memory.discovery_end_ns - ns_of(now);
  if (left_ns <= 0) return;
  const std::int64_t longest_ns = std::int64_t{longest_discovery_ms} * 1000000;
  api->leftover_discovery = true;
  api->leftover_discovery_end = now + std::chrono::nanoseconds(std::min(left_ns, longest_ns));
}

void leave_frame_memory(const Run& run, const RecalledLine& recalled, LineMemory& memory) {
  const ApiModeState* api = api_state_of(run);
  if (api == nullptr) {
    // Command mode uses no frame id: the next API run goes on from the one before.
    if (recalled.found) {
      memory.next_frame_id = recalled.memory.next_frame_id;
      memory.discovery_end_ns = recalled.memory.discovery_end_ns;
    }
    return;
  }
  memory.next_frame_id = next_frame_id(api->last_frame_id);
  const Time now = run.clock.now();
  Time end = now;
  if (api->discovery_open) end = std::max(end, api->discovery_end);
  if (api->leftover_discovery) end = std::max(end, api->leftover_discovery_end);
  memory.discovery_end_ns = end > now ? ns_of(end) : 0;
}

bool own_frame_id(const ApiModeState& api, std::uint8_t id) {
  if (api.frames_sent == 0 || id == 0) return false;
  if (api.frames_sent >= 0xFF) return true;
  // Ids go 1 to 255 and round again.
  const unsigned from_first = (id + 0xFFU - api.first_frame_id) % 0xFFU;
  return from_first < api.frames_sent;
}

Time answer_due(const Run& run, Time until, long wait_ms) {
  // The module takes the request once the discovery has ended, and the wait counts from then.
  return std::max(until, after_ms(api_of(run).leftover_discovery_end, wait_ms));
}

void pass_over_frame(Run& run, std::span<const std::uint8_t> frame) {
  ApiModeState& api = api_of(run);
  AtResponse response;
  // A response with an id this run did not send, or a discovery's while this run has none
  // open (an id may be this run's again after a record of the first release), is a run before's.
  const bool leftover =
      api_parse_response(frame, response) &&
      (!own_frame_id(api, response.frame_id) || (is_discovery(response) && !api.discovery_open));
  if (!leftover) {
    show_aside(run, api_frame_summary_line(frame));
    return;
  }
  ++api.leftovers_seen;
  if (is_discovery(response)) note_leftover_discovery(run, response);
  show_aside(run, "(left over from a run before: " + api_frame_summary(frame) + ")\n");
}
