#pragma once
// One run of a tool: the tool says what it asks; run_tool() opens the session with the module,
// sends each request, closes the session, and gives back every answer and the exit status.

#include <cstddef>
#include <vector>

#include "request.h"
#include "run_options.h"
#include "serial_link.h"
#include "tool_line.h"

struct Run;

/// Who writes the lines: a second thread (rfquery, rfconfig) or main itself (rfsend, which
/// also shows "atcn" and waits for the answer to it before ending).
enum class Writer { thread, main };

/// What a run gives back to the tool.
struct RunResult {
  int status = 0;              ///< the exit status (exit_status.h)
  std::vector<Answer> answers; ///< one for each line, in order
  /// How many lines the run came to, the one that failed included.
  std::size_t reached = 0;
};

inline constexpr long end_poll_ms = 500; ///< between two looks at the stop in wait_for_end()

/// Runs `lines` on the open `link`: starts the reader (and the writer thread), opens the
/// session, sends each line, closes the session, and waits for the end.
RunResult run_tool(SerialLink& link, const RunOptions& options, const std::vector<ToolLine>& lines,
                   Writer writer);
/// run_tool() on a run that the caller made, and may stop from another thread meanwhile.
RunResult run_lines(Run& run, const std::vector<ToolLine>& lines, Writer writer);
