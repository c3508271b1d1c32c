#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "api/frame_reader.h"
#include "catalog/request.h"

/// API mode's state in a run: the reader's frames, and the writer's frame ids and queue.
struct ApiModeState {
  FrameReader frames; ///< the reader's
  /// The writer's: the last frame id used. The ids start where the process id says, so that a
  /// late answer to the run before is not taken for one of this run's (the command letters are
  /// checked too); a second run in the process goes on from the first's.
  std::uint8_t last_frame_id = static_cast<std::uint8_t>(getpid());
  bool queued_pending = false; ///< the writer's: settings wait for an AC
  Target queued_target = {};   ///< the writer's: the module whose settings wait
  unsigned frames_flushes = 0; ///< the reader's: the input flushes `frames` has seen
  /// The reader's count of the frames the module sent, for the writer to read.
  std::atomic<unsigned> frames_seen{0};
};
