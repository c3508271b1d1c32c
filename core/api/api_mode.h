#pragma once
// API mode (--api): how one line reaches the module as an AT command frame and how its answer
// is recognised, by frame id. No "+++", no guard time, no "atcn". The run (run.h) calls these
// steps in place of command mode's.

#include <string>
#include <string_view>

#include "session.h"
#include "tool_line.h"

/// Forgets what came before the run; with speed mode auto, finds the module's speed with one
/// frame at each. False when the line is lost or no module answered.
bool enter_api_mode(const Session& session);
/// Sends `line` as an AT command frame (queued when the line says so) and waits for the
/// response with its frame id; shows the echo with the answer as command mode shows it, which
/// goes to `reply`. False once the line is lost or no response came.
bool send_api_command(const Session& session, const ToolLine& line, std::string* reply);
/// Applies queued settings with AC, when there are any, and shows it. Reports a module that
/// stayed silent; `echo` is command mode's for "atcn", which API mode does not send. False when the
/// line is lost or there was no answer.
bool leave_api_mode(const Session& session, std::string_view echo);
