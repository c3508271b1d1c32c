#pragma once
// What each tool's main does around its own steps.

#include "line/serial_link.h"

/// The life of a tool: signals are caught before anything else, so that from the first moment a
/// signal leads to atcn and the restore; then `body`; then, when a signal stopped the run, the
/// end by that signal. Returns `body`'s status otherwise.
int tool_main(int argc, char** argv, int (*body)(int argc, char** argv));

/// open_serial_link(), saying on stderr why it failed; the tool then ends with exit_port_failure.
bool open_line(SerialLink& link);
