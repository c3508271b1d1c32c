#pragma once
// The seam between a run and the way it speaks to the module: AT command mode or API mode.
// The run's loop, the command line and the tools ask a protocol what they need, never which
// one it is.

#include <span>
#include <string_view>

#include "catalog/request.h"

struct Run;
struct ToolLine;

struct Protocol {
  const char* name;
  /// What the line must carry: binary frames need every byte as it came (no CR in as LF).
  bool binary_input;
  /// Whether the module takes the session only after its guard time of silence ("+++").
  bool guard_time;
  /// AP=2: frames escape their special bytes.
  bool escaped;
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

/// AT command mode: "+++", text lines, "atcn".
extern const Protocol command_mode_protocol;
/// API mode: frames (AP=1).
extern const Protocol api_mode_protocol;
/// API mode with escaped frames (AP=2).
extern const Protocol api_escaped_protocol;
