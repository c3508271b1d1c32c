#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>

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
  /// A request's echo is the transcript's last line and waits for its answer: the lines that
  /// say what other frames were wait in `held` meanwhile, so that none comes between.
  bool echo_open = false;
  std::string held;
};

/// A new run's API mode state, for the frames of `protocol`.
std::unique_ptr<SessionState> make_api_state(const Protocol& protocol);
/// The API mode state of `run`, which speaks API mode.
ApiModeState& api_of(Run& run);
const ApiModeState& api_of(const Run& run);
/// Shows one of API mode's asides (what a frame that answers no request was, bytes passed
/// over): at once, or, while a request's echo waits for its answer, once it came.
void show_aside(Run& run, const std::string& line);
/// Ends the wait of an open echo, whether its answer came or not: what was held shows.
void end_open_echo(Run& run);
