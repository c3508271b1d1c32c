/*
 * Keeps summary lines from coming between a request's echo and its answer: while the echo is open
 * they collect in the session state, and closing it shows them together.
 */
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
