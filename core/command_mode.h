#pragma once
// AT command mode: how one line reaches the module and how its answer is recognised. The
// run (run.h) calls these steps; the tools never do.

#include <string>
#include <string_view>

#include "session.h"

inline constexpr long guard_time_ms = 2000; ///< after "+++", before the first line
inline constexpr long pacing_ms = 50;       ///< after each line and its echo

/// Writes "+++", shows it, and waits the guard time, or with --wait for the module's "OK"
/// (speed mode auto: tries each speed in turn). False once the line is lost or the module
/// stayed silent.
bool enter_command_mode(const Session& session);
/// Writes `line`, shows `echo`, and waits the pacing delay, or with --wait for the answer,
/// which goes to `reply`. False once the line is lost or the module stayed silent.
bool send_command(const Session& session, std::string_view line, std::string_view echo,
                  std::string* reply);
/// Writes "atcn\r\n" and shows `echo`; with --wait, waits for the "OK". Reports a module
/// that stayed silent. False when the line is lost or there was no answer.
bool leave_command_mode(const Session& session, std::string_view echo);
