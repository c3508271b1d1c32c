#pragma once

#include <unistd.h>

#include <cstdint>

#include "api/frame_reader.h"
#include "catalog/request.h"

/// API mode's state in a run: the frames coming in, and the frame ids and queue going out.
struct ApiModeState {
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
