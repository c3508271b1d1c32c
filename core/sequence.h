#pragma once
// The steps that the parts of the command-mode sequence share (command_mode.cpp,
// speed_search.cpp). The tools use command_mode.h.

#include <string_view>

/// Writes `line` to the port; reports a lost line. False once the line is lost.
bool write_line(std::string_view line);
/// Waits `ms`, cut short when the line is lost. False once it is lost.
bool pause_ms(long ms);
/// Waits for an "OK" line, passing over any other, for at most the answer timeout. No "OK"
/// ends the run with exit_no_answer, unless `is_a_try` (the speed search tries again).
bool await_ok(bool is_a_try = false);
/// Milliseconds since the last write to the port, or since the run started.
long ms_since_last_write();
/// Looks for the module's speed (speed mode auto) and leaves it in command mode there.
bool find_module_speed();
/// Notes that no module answered at any speed: the run ends with exit_no_answer, and no
/// "atcn" is sent.
void note_no_module();
