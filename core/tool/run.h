#pragma once
// One run of a tool: the tool says which lines it sends; run_tool() enters the module's
// command mode, sends them, leaves, and ends the run.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "run_options.h"
#include "serial_link.h"
#include "tool_line.h"

/// Who writes the lines: a second thread (rfquery, rfconfig) or main itself (rfsend, which
/// also shows "atcn" and waits for the answer to it before ending).
enum class Writer { thread, main };

/// What a run gives back to the tool.
struct RunResult {
  int status = 0; ///< the exit status (exit_status.h)
  /// With --wait, the answer to each line; empty where there was none.
  std::vector<std::optional<std::string>> replies;
  /// How many lines the run came to, the one that failed included.
  std::size_t reached = 0;
};

inline constexpr long end_poll_ms = 500; ///< between two looks at the stop in wait_for_end()

/// Runs `lines` on the open `link`: starts the reader (and the writer thread), enters command
/// mode, sends each line, leaves command mode, and waits for the end.
RunResult run_tool(SerialLink& link, const RunOptions& options, const std::vector<ToolLine>& lines,
                   Writer writer);
/// The main thread's wait for the stop: looks, then every 500 ms (with --wait: wakes at once).
void wait_for_end(const RunOptions& options);
