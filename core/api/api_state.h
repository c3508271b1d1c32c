#pragma once

#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "api/frame_reader.h"
#include "catalog/request.h"
#include "line/line_memory.h"
#include "run/clock.h"
#include "run/protocol.h"

struct Run;

/// API mode's state in a run: the frames coming in, and the frame ids and queue going out.
struct ApiModeState final : SessionState {
  explicit ApiModeState(ApiMode mode) : frames(make_frame_reader(mode)) {}
  FrameReader frames;
  /// The last frame id used. The ids go on from the line's record, past every id the run
  /// before used on the device, so that a late answer to it is never taken for one of this
  /// run's; without a record they start where the process id says (the command letters are
  /// checked too).
  std::uint8_t last_frame_id = static_cast<std::uint8_t>(getpid());
  std::uint8_t first_frame_id = 0; ///< with `frames_sent`, the ids that are this run's
  unsigned frames_sent = 0;
  /// This run's discovery, until its closing response: when the module ends it.
  bool discovery_open = false;
  Time discovery_end{};
  /// A discovery that a run before left running: the module holds every request until it
  /// ends, then answers them. Its end as the record or its frames tell it.
  bool leftover_discovery = false;
  Time leftover_discovery_end{};
  unsigned leftovers_seen = 0; ///< responses to a run before that came
  bool queued_pending = false; ///< settings wait for an AC
  Target queued_target = {};   ///< the module whose settings wait
  unsigned frames_flushes = 0; ///< the input flushes `frames` has seen
  unsigned frames_seen = 0;    ///< the frames the module sent
  /// A request's echo is the transcript's last line and waits for its answer: the lines that
  /// say what other frames were wait in `held` meanwhile, so that none comes between.
  bool echo_open = false;
  std::string held;
  /// --quiet: the remote modules whose No answer line was shown, each once.
  std::vector<Target> failures_said;
  /// Speed mode auto: the module's words after a "+++" that asks whether it is in AT mode
  /// (AP=0), while `hearing_words`; and whether it answered so at the speed found.
  bool hearing_words = false;
  std::string words;
  bool answers_in_command_mode = false;
  std::string found_ap; ///< its AP as it answered in command mode, or empty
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

/// Takes what the line's record says of the run before's frames, before the first frame: the
/// id to go on from, and a discovery it left running. Nothing for a run in command mode.
void take_frame_memory(Run& run, const RecalledLine& recalled);
/// What the record gets of the frames at the end of `run`: the next frame id and a discovery
/// left running; a run in command mode passes on what `recalled` said.
void leave_frame_memory(const Run& run, const RecalledLine& recalled, LineMemory& memory);
/// Whether `id` is one this run sent.
bool own_frame_id(const ApiModeState& api, std::uint8_t id);
/// When the wait for an answer due by `until`, `wait_ms` after its request, ends: while the
/// module holds the request for a discovery that a run before left running, `wait_ms` after
/// that ends.
Time answer_due(const Run& run, Time until, long wait_ms);
/// Shows `frame`, which answers none of the requests waited for, as one of API mode's asides:
/// a response to a run before as such, and what it says of that run's discovery noted.
void pass_over_frame(Run& run, std::span<const std::uint8_t> frame);
