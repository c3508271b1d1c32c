#pragma once
// The tool's output on standard output: the JSON of --json.

#include <string_view>

/// Writes `text` to standard output and closes it, so that a failure of either is seen.
/// Returns `status`, or exit_port_failure after "Unable to write the output - REASON" on
/// standard error.
int print_output(std::string_view text, int status);
