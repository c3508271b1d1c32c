#pragma once

#include <unistd.h>

#include <cstdint>

#include "api/frame_reader.h"
#include "catalog/request.h"
#include "run/protocol.h"

struct Run;

/// API mode's state in a run: the frames coming in, and the frame ids and queue going out.
struct ApiModeState final : SessionState {
  explicit ApiModeState(ApiMode mode) : frames(make_frame_reader(mode)) {}
  FrameReader frames;
  /// The last frame id used. The ids start where the process id says, so that a
  /// late answer to the run before is not taken for one of this run's (the command letters are
  /// checked too); a second run in the process goes on from the first's.
  std::uint8_t last_frame_id = static_cast<std::uint8_t>(getpid());
  bool queued_pending = false; ///< settings wait for an AC
  Target queued_target = {};   ///< the module whose settings wait
  unsigned frames_flushes = 0; ///< the input flushes `frames` has seen
  unsigned frames_seen = 0;    ///< the frames the module sent
};

/// A new run's API mode state, for the frames of `protocol`.
std::unique_ptr<SessionState> make_api_state(const Protocol& protocol);
/// The API mode state of `run`, which speaks API mode.
ApiModeState& api_of(Run& run);
const ApiModeState& api_of(const Run& run);
