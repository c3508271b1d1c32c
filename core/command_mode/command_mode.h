#pragma once
// AT command mode: how one request reaches the module as a line of text and how its answer is
// recognised. The run calls these steps through command_mode_protocol; the tools never do.

#include <string>
#include <string_view>

#include "catalog/request.h"
#include "run/protocol.h"

struct Run;
struct RunOptions;
struct ToolLine;

/// After "+++", before the first line, for a module whose guard time is well below it.
inline constexpr long guard_time_ms = 2000;
inline constexpr long pacing_ms = 50; ///< after each line and its echo
/// The module answers "+++" a guard time after it, never sooner: each wait for that "OK" lasts
/// at least the guard time and this margin, whatever --timeout says.
inline constexpr long ok_margin_ms = 200;

/// The tool's own guard time: the silence it keeps after "+++" (without --wait) and before one,
/// guard_time_ms, or longer for a module whose guard time (--guard-time) needs more.
long tool_guard_time_ms(const RunOptions& options);

/// The line that carries `request`: the user's own with CR LF, or "at", the letters and the
/// parameter with CR LF, byte for byte as the tool gave them.
std::string command_line_text(const Request& request);

/// Writes "+++", shows it, and waits the guard time, or with --wait for the module's "OK" (one
/// that comes sooner after "+++" than the module's guard time is not its answer):
/// when none comes, once more after a guard time of silence (the module takes "+++" only
/// after one, and a run right before may have ended inside it). Speed mode auto tries each
/// speed in turn. False once the line is lost, the module stayed silent or the stop came.
bool enter_command_mode(Run& run);
/// Writes `line`'s request, shows its echo, and waits the pacing delay (the answer is then
/// unknown), or with --wait for the answer.
Answer send_command(Run& run, const ToolLine& line);
/// Writes "atcn\r\n" and shows `echo`; with --wait "atcn\r" (the module would send a line
/// feed after the CR over the air), and waits for its answer (an ERROR is noted).
/// Reports a module that stayed silent. After a signal, leaves without waiting, but never
/// inside the guard time after "+++". False when atcn did not go out or was not answered.
bool leave_command_mode(Run& run, std::string_view echo);

/// AT command mode: "+++", text lines, "atcn".
extern const Protocol command_mode_protocol;

/// One try of speed mode auto: "+++" and the wait for its "OK", as long as plus_wait_ms().
/// True when the module answered.
bool try_plus(Run& run);
/// How long a wait for the "OK" to "+++" lasts.
long plus_wait_ms(const RunOptions& options);
