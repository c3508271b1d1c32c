#pragma once
// The module's guard time GT as a run knows it: given with --guard-time, kept in the line's
// record by a run before, read or set in this run, or seen in how soon the module answered
// "+++"; and what the run leaves in the line's record at its end.

#include <string>

#include "catalog/request.h"
#include "command_mode/plus_answer.h"
#include "line/line_memory.h"

struct Run;

/// The longest guard time a module takes (0xCE4).
inline constexpr long longest_guard_time_ms = 3300;

/// The module's guard time as the run believes it.
long module_guard_time(const Run& run);
/// When the "OK" to a "+++" sent now counts: at the module's guard time, with a tolerance
/// for the line at its speed; where the user did not name that time, also a whole "OK" that
/// is the first line after "+++".
PlusWindow plus_window(const Run& run);
/// The silence the tool keeps after "+++" without --wait, and before one: 2 s, or longer for a
/// module whose guard time needs more.
long tool_guard_time(const Run& run);

/// GT in ms from its value as command mode shows it (hex); -1 when that is no GT the module
/// would take.
long guard_time_of(std::string_view text);
/// After `request` was answered with `answer`: a GT the module took, set or read, is the
/// run's from then on.
void note_guard_time(Run& run, const Request& request, const Answer& answer);
/// Whether a run should read GT before it leaves command mode: the module answered "+++" at
/// another time than the run believed, and nobody named GT.
bool guard_time_worth_reading(const Run& run);

/// After the "OK" to "+++" counted: one that came sooner than the run believed was the
/// module's, so its guard time is no longer than that, and a "+++" after it is spaced by that.
void note_plus_answer_time(Run& run);

/// Takes what the line's record holds, before the run's first write. Its times are on the
/// run's clock (the monotonic clock is the same for every process).
void take_line_memory(Run& run, const RecalledLine& recalled);
/// The line was written until now, by whatever wrote to it before the run: the run before's
/// guard time counts from here.
void note_line_written_now(Run& run);
/// What the line's record gets at the end of a run; `queued_bytes` the line still holds.
LineMemory line_memory_of(const Run& run, std::size_t queued_bytes);
/// Whether the run wrote to the line: only then does the record change.
bool wrote_to_line(const Run& run);
/// Waits out the rest of the module's guard time after the last byte of the run before, once
/// per run, right before its first "+++". False when the stop came first.
bool keep_quiet_after_run_before(Run& run);

/// What a run saw of a "+++" that got no "OK" that counts; -1 where it saw nothing.
struct PlusFacts {
  long too_soon_ms = -1;         ///< an "OK" came this soon after it
  long too_late_ms = -1;         ///< an "OK" came this late after it
  long guard_time_ms = 0;        ///< the guard time the "OK" was held to
  long since_run_before_ms = -1; ///< the run before ended this long before it
};
/// The lines after "No answer from the module" when "+++" got no "OK" that counts: the likely
/// cause, an "OK" at another time than the guard time, or else another speed, after a run right
/// before if there was one.
std::string plus_hint(const PlusFacts& facts);
