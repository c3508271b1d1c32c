#pragma once
// The last line of a --remote all run: how many of the nodes found answered, and each that
// did not, so that a script reads the outcome in the run's last line.

#include <string>

#include "tool/run.h"

/// "2 of 4 nodes answered - no answer from 0013A20040B00002 "NODE2", ...", or "4 of 4 nodes
/// answered", with its line end; empty when the discovery found none. A node answered when
/// each of its requests had an answer (a value, OK or a refusal by the module). After a stop,
/// the nodes whose answers it cut off are named apart: "...; the stop came before
/// 0013A20040B00003 "NODE3" answered".
std::string node_summary(const RunResult& run);

/// After a run over every node that a signal stopped: its node_summary() on standard error,
/// since the tool then ends by the signal. Nothing after any other run, whose summary
/// every_node_status() gives.
void say_summary_after_stop(const RunResult& run);
