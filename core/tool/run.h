#pragma once
// One run of a tool: the tool says what it asks; run_tool() opens the session with the module,
// sends each request, closes the session, and gives back every answer and the exit status.

#include <cstddef>
#include <functional>
#include <vector>

#include "catalog/request.h"
#include "catalog/tool_line.h"
#include "line/serial_link.h"
#include "run/run_options.h"

struct Run;

/// Who writes the lines: a second thread (rfquery, rfconfig) or main itself (rfsend, which
/// also shows "atcn" and waits for the answer to it before ending).
enum class Writer { thread, main };

/// What a tool asks once the answers to all its lines so far are in: the lines that follow, in
/// the same session; none, and the session closes.
using FollowUp = std::function<std::vector<ToolLine>(const std::vector<Answer>& answers)>;

/// What a run gives back to the tool.
struct RunResult {
  int status = 0;              ///< the exit status (exit_status.h)
  std::vector<ToolLine> lines; ///< every line of the run, those of the follow-ups included
  std::vector<Answer> answers; ///< one for each line, in order
  /// How many lines the run came to, the one that failed included.
  std::size_t reached = 0;
};

inline constexpr long end_poll_ms = 500; ///< between two looks at the stop in wait_for_end()

/// Runs `lines` on the open `link`: starts the reader (and the writer thread), opens the
/// session, sends each line, then those that `follow_up` asks for, closes the session, and
/// waits for the end.
RunResult run_tool(SerialLink& link, const RunOptions& options, std::vector<ToolLine> lines,
                   Writer writer, const FollowUp& follow_up = {});
/// run_tool() on a run that the caller made, and may stop from another thread meanwhile.
RunResult run_lines(Run& run, std::vector<ToolLine> lines, Writer writer,
                    const FollowUp& follow_up = {});
