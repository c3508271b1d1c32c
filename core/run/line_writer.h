#pragma once
// Every write of a run to the port goes through here.

#include <string_view>

#include "session.h"

/// Writes `line` to the port; a failure is noted as a lost line. False once the line is lost.
bool write_line(const Session& session, std::string_view line);
/// Milliseconds since the last write to the port, or since the run started.
long ms_since_last_write();
