#pragma once
// The tool's output on standard output: the JSON of --json.

#include <string_view>

/// Writes `text` to standard output and closes it, so that a failure of either is seen.
/// Returns `status`, or exit_port_failure after "Unable to write the output - REASON" on
/// standard error.
int print_output(std::string_view text, int status);

/// Writes one of the tool's own messages after the run to standard error, as far as it takes
/// it within a second: a standard error that takes nothing (a pipe nobody reads, a stopped
/// terminal) never keeps the tool from ending, nor a signal from ending it.
void say_after_run(std::string_view text);
