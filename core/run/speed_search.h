#pragma once
// Speed mode auto: the search over the speeds that both protocols make.

struct Run;

/// One try of speed mode auto at the line's present speed: true when the module answered.
using SpeedTry = bool (*)(Run& run);

/// Sets each speed in turn and makes `try_here` there until the module answers, and leaves the
/// line at that speed; when none answered and there is a `patient_try`, searches once more with
/// it. Says which speed it tries and where it found the module. False when the line was lost,
/// the stop came or no module answered at any speed (noted: nothing is left to leave).
bool search_module_speed(Run& run, SpeedTry try_here, SpeedTry patient_try = nullptr);
