#pragma once
// API mode (--api): how one request reaches the module as an AT command frame and how its
// answer is recognised, by frame id. No "+++", no guard time, no "atcn". The run calls these
// steps through api_mode_protocol in place of command mode's.

#include <string_view>

#include "catalog/request.h"
#include "run/protocol.h"

struct Run;
struct ToolLine;

/// Forgets what came before the run; with speed mode auto, finds the module's speed with one
/// frame at each. False when the line is lost or no module answered.
bool enter_api_mode(Run& run);
/// Sends `line`'s request as an AT command frame (queued when it waits for the others) and
/// waits for the response with its frame id; shows the echo with the answer as command mode
/// shows it.
Answer send_api_command(Run& run, const ToolLine& line);
/// Applies queued settings with AC, when there are any, and shows it. Reports a module that
/// stayed silent. False when the line is lost or there was no answer.
bool leave_api_mode(Run& run, std::string_view echo);

/// API mode: frames (AP=1).
extern const Protocol api_mode_protocol;
/// API mode with escaped frames (AP=2).
extern const Protocol api_escaped_protocol;
