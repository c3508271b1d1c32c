#include "command_mode/command_mode_state.h"

#include "run/run_state.h"

std::unique_ptr<SessionState> make_command_mode_state(const Protocol& /*protocol*/) {
  return std::make_unique<CommandModeState>();
}

CommandModeState& command_mode_of(Run& run) {
  // Made by make_command_mode_state(): the run's protocol is command mode.
  return static_cast<CommandModeState&>(*run.session);
}
