#pragma once
// The seam between a run and the way it speaks to the module: AT command mode or API mode.
// The run's loop, the command line and the tools ask a protocol what they need, never which
// one it is. The run knows no protocol: each one is an object of this type in its own folder
// (command_mode/command_mode.h, api/api_mode.h), and keeps its state in the run as its own
// SessionState.

#include <memory>
#include <span>
#include <string_view>

#include "catalog/request.h"

struct Run;
struct ToolLine;

/// What a protocol keeps in a run: made by the protocol for each run, and read by it alone.
struct SessionState {
  SessionState() = default;
  SessionState(const SessionState&) = delete;
  SessionState& operator=(const SessionState&) = delete;
  virtual ~SessionState() = default;
};

struct Protocol {
  const char* name;
  /// What the line must carry: binary frames need every byte as it came (no CR in as LF).
  bool binary_input;
  /// Whether the module takes the session only after its guard time of silence ("+++").
  bool guard_time;
  /// AP=2: frames escape their special bytes.
  bool escaped;
  /// Its state for a new run.
  std::unique_ptr<SessionState> (*make_state)(const Protocol& protocol);
  /// A chunk of the module's bytes, as the loop read it, decoded into what it is (answer lines
  /// or frames, a modem status, data received over the air, stray bytes), shown and posted as
  /// it must be.
  void (*take_bytes)(Run& run, std::string_view bytes);
  /// At the run's end: says what it passed over since the last event.
  void (*end_input)(Run& run);
  /// How long the line may be quiet before line_quiet() is called; negative: for ever.
  long (*quiet_after_ms)(const Run& run);
  /// The line was quiet for quiet_after_ms() (a frame whose bytes stopped coming).
  void (*line_quiet)(Run& run);
  /// Opens the session (command mode, or the speed search). False when there is none.
  bool (*open)(Run& run);
  /// Sends `line`'s request, shows its echo, and gives back its answer.
  Answer (*exchange)(Run& run, const ToolLine& line);
  /// Sends the requests of `lines`, those of different targets in flight at once and those of
  /// one target in order, and puts each answer in `answers`; each line shows on the transcript
  /// in order, after its heading. Null where the protocol has one request in flight at a time.
  void (*exchange_many)(Run& run, std::span<const ToolLine> lines, std::span<Answer> answers);
  /// Closes the session, applying what waits; `echo` is what shows for "atcn" where the tool
  /// shows it. False when it did not close cleanly.
  bool (*close)(Run& run, std::string_view echo);
};
