#pragma once
// The last line of a --remote all run: how many of the nodes found answered, and each that
// did not, so that a script reads the outcome in the run's last line.

#include <string>

#include "tool/run.h"

/// "2 of 4 nodes answered - no answer from 0013A20040B00002 "NODE2", ...", or "4 of 4 nodes
/// answered", with its line end; empty when the discovery found none. A node answered when
/// each of its requests had an answer (a value, OK or a refusal by the module).
std::string node_summary(const RunResult& run);
