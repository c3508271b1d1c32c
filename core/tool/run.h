#pragma once
// One run of a tool: the tool says what it asks; run_tool() opens the session with the module,
// sends each request, closes the session, and gives back every answer and the exit status.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "catalog/line_groups.h"
#include "catalog/request.h"
#include "catalog/tool_line.h"
#include "line/serial_link.h"
#include "run/run_options.h"

struct Run;

/// What the tool shows of the session's close: nothing (rfquery, rfconfig), or "atcn" (rfsend,
/// which also lets the answer to it arrive before it ends).
enum class AtcnEcho { hidden, shown };

/// What a follow-up asks next: lines, or the lines of many modules in groups (a network's
/// nodes, their requests in flight at once).
struct FollowUpLines {
  // Not explicit: a follow-up that returns its lines, as most do, returns one of these.
  // cppcheck-suppress noExplicitConstructor
  FollowUpLines(std::vector<ToolLine> more = {}) // NOLINT(google-explicit-constructor)
      : lines(std::move(more)) {}
  std::vector<ToolLine> lines;
  std::optional<LineGroups> groups;
};

/// What a tool asks once the answers to all its lines so far are in: the lines that follow, in
/// the same session; none, and the session closes.
using FollowUp = std::function<FollowUpLines(const std::vector<Answer>& answers)>;

/// What a run gives back to the tool.
struct RunResult {
  int status = 0;              ///< the exit status (exit_status.h)
  std::vector<ToolLine> lines; ///< every line of the run, those of the follow-ups included
  std::vector<Answer> answers; ///< one for each line, in order
  /// The groups a follow-up asked, with their answers, after the lines.
  std::optional<LineGroups> groups;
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
