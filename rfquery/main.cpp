// rfquery: reads parameters of an XBee module (nine unless told which) and shows them, one
// labelled line each.

#include <cstdio>

#include "cli.h"
#include "exit_status.h"
#include "json.h"
#include "output.h"
#include "profile_file.h"
#include "profile_save.h"
#include "queries.h"
#include "run.h"
#include "serial_link.h"
#include "tool_main.h"
#include "usage.h"

namespace {

// --save: every setting and the identity, in one session, into a profile. A run that did not
// read them all (no answer, a signal, a lost line) leaves no file behind.
int save(const CommandLine& line, SerialLink& link) {
  ProfileFile file;
  if (!open_profile_file(line.save_path, file)) return exit_port_failure;
  if (!open_line(link)) {
    drop_profile_file(file);
    return exit_port_failure;
  }
  RunOptions options = line.options;
  options.wait_for_answers = true;
  const RunResult run = run_tool(link, options, profile_lines(), Writer::thread);
  if (run.status != exit_completed && run.status != exit_error_answer) {
    drop_profile_file(file);
    return run.status;
  }
  return finish_profile_file(file, profile_of(run.lines, run.answers), run.status);
}

int query(int argc, char** argv) {
  // The command line: options, the port and the speed mode.
  CommandLine line;
  if (const int status = read_command_line(argc, argv, {"rfquery", print_usage, help, 1, 2, 0, 0}, line);
      status >= 0) {
    return status;
  }
  SerialLink link;
  const char* const speed_mode = line.arguments.size() == 2 ? line.arguments[1] : nullptr;
  if (!choose_line(line.arguments[0], speed_mode, link, line.options)) return exit_usage;
  if (line.save_path != nullptr) return save(line, link);
  // The line, then the queries with a writer thread.
  if (!open_line(link)) return exit_port_failure;
  const std::vector<ToolLine> lines = query_lines(line.parameters);
  const RunResult run = run_tool(link, line.options, lines, Writer::thread);
  if (json_wanted(line.options, run.status)) {
    return print_output(json_object(lines, run.answers), run.status);
  }
  return run.status;
}

} // namespace

int main(int argc, char** argv) { return tool_main(argc, argv, query); }
