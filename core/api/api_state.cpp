#include "api/api_state.h"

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
