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

/// What the tool shows of the session's close: nothing (rfquery, rfconfig), or "atcn" (rfsend,
/// which also lets the answer to it arrive before it ends).
enum class AtcnEcho { hidden, shown };

/// The names of the earlier form of the choice, for code written against it: the writer on a
/// thread of its own was the run that shows no "atcn", main itself the one that shows it.
namespace Writer {
inline constexpr AtcnEcho thread = AtcnEcho::hidden;
inline constexpr AtcnEcho main = AtcnEcho::shown;
} // namespace Writer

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

/// Runs `lines` on the open `link`: opens the session, sends each line, then those that
/// `follow_up` asks for, closes the session, and waits for the end, all in the run's one loop.
RunResult run_tool(SerialLink& link, const RunOptions& options, std::vector<ToolLine> lines,
                   AtcnEcho atcn, const FollowUp& follow_up = {});
/// run_tool() on a run that the caller made: on a line and a clock of its own, say, or one that
/// another thread stops meanwhile (with wake() on its stop's write end, as a signal does).
RunResult run_lines(Run& run, std::vector<ToolLine> lines, AtcnEcho atcn,
                    const FollowUp& follow_up = {});
