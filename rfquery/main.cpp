// rfquery: reads parameters of an XBee module (nine unless told which) and shows them, one
// labelled line each.

#include <algorithm>
#include <cstdio>

#include "base/exit_status.h"
#include "cli/cli.h"
#include "line/serial_link.h"
#include "output/json.h"
#include "output/output.h"
#include "rfquery/profile_file.h"
#include "rfquery/profile_save.h"
#include "rfquery/queries.h"
#include "rfquery/query_options.h"
#include "rfquery/rfquery_usage.h"
#include "tool/discovery_passes.h"
#include "tool/every_node.h"
#include "tool/node_summary.h"
#include "tool/remote_name.h"
#include "tool/run.h"
#include "tool/tool_main.h"

namespace {

// --remote ni:NAME: the node's address, from a discovery. -1 to go on.
int resolve_remote(const CommandLine& line, SerialLink& link, RunOptions& options) {
  if (line.remote_name.empty()) return -1;
  return resolve_remote_name(link, options, line.remote_name);
}

// --save: every setting and the identity, in one session, into a profile. A run that did not
// read them all (no answer, a signal, a lost line) leaves no file behind.
int save(const CommandLine& line, const char* save_path, SerialLink& link) {
  ProfileFile file;
  if (const int status = open_profile_file(save_path, file); status != exit_completed)
    return status;
  if (!open_line(link)) {
    drop_profile_file(file);
    return exit_port_failure;
  }
  RunOptions options = line.options;
  options.wait_for_answers = true;
  if (const int status = resolve_remote(line, link, options); status >= 0) {
    drop_profile_file(file);
    return status;
  }
  const RunResult run = run_tool(link, options, profile_lines(options.target), AtcnEcho::hidden);
  if (run.status != exit_completed && run.status != exit_error_answer) {
    drop_profile_file(file);
    return run.status;
  }
  return finish_profile_file(file, profile_of(run.lines, run.answers), run.status);
}

// --remote all --save DIR: a profile of each node that a discovery finds, DIR/ADDRESS.json,
// each written whole or not at all; --save -: one object of them, keyed by address.
int save_every_node(const CommandLine& line, const std::string& folder, SerialLink& link) {
  const bool to_output = folder == "-";
  if (const int status = to_output ? exit_completed : check_folder(folder);
      status != exit_completed)
    return status;
  if (!open_line(link)) return exit_port_failure;
  RunOptions options = line.options;
  options.wait_for_answers = true;
  const RunResult run =
      run_tool(link, options, {discovery_line()}, AtcnEcho::hidden,
               for_every_node([](const Target& node) { return profile_lines(node); },
                              most_passes_for_rediscover(line.rediscover)));
  say_summary_after_stop(run);
  int status = every_node_status(run);
  // A run that a signal stopped or that lost the line leaves every old profile as it was.
  if (status != exit_completed && status != exit_error_answer && status != exit_no_answer)
    return status;
  NamedValues profiles;
  for_each_node(run, [&](const Target& node, const std::vector<ToolLine>& lines,
                         const std::vector<Answer>& answers) {
    // Only a node that answered every read (a value, or a parameter it does not know) has a
    // profile to write; the old one of any other stays.
    const bool whole = std::all_of(answers.begin(), answers.end(), [](const Answer& answer) {
      return answered_ok(answer) || refused_by_module(answer);
    });
    if (!whole) return;
    if (to_output) {
      profiles.emplace_back(address_text(node), profile_of(lines, answers));
      return;
    }
    const std::string path = folder + "/" + address_text(node) + ".json";
    ProfileFile file;
    if (const int opened = open_profile_file(path.c_str(), file); opened != exit_completed) {
      status = opened;
    } else if (finish_profile_file(file, profile_of(lines, answers), status) == exit_port_failure) {
      status = exit_port_failure;
    }
  });
  return to_output ? print_output(profiles_by_node(profiles), status) : status;
}

int query(int argc, char** argv) {
  // The command line: options, the port and the speed mode.
  CommandLine line;
  QueryOptions own;
  const ToolSyntax syntax = {
      "rfquery", print_usage, help, {1, 2}, query_options(own), RemoteAll::taken, [&] {
        return query_option_error(own, line);
      }};
  if (const int status = read_command_line(argc, argv, syntax, line); status >= 0) return status;
  SerialLink link;
  const char* const speed_mode = line.arguments.size() == 2 ? line.arguments[1] : nullptr;
  if (!choose_line({.port = line.arguments[0], .speed_mode = speed_mode}, link, line.options))
    return exit_usage;
  if (own.save_path != nullptr) {
    return line.remote_all ? save_every_node(line, own.save_path, link)
                           : save(line, own.save_path, link);
  }
  // The line, then the queries.
  if (!open_line(link)) return exit_port_failure;
  if (line.remote_all) {
    // The nodes that a discovery finds, each read as one --remote run reads it.
    const RunResult run = run_tool(
        link, line.options, {discovery_line()}, AtcnEcho::hidden,
        for_every_node([&](const Target& node) { return query_lines(own.parameters, node); },
                       most_passes_for_rediscover(line.rediscover)));
    say_summary_after_stop(run);
    const int status = every_node_status(run);
    if (json_wanted(line.options, status))
      return print_output(json_by_node(run, json_object), status);
    return status;
  }
  RunOptions options = line.options;
  if (const int status = resolve_remote(line, link, options); status >= 0) return status;
  const RunResult run =
      run_tool(link, options, query_lines(own.parameters, options.target), AtcnEcho::hidden);
  if (json_wanted(line.options, run.status)) {
    return print_output(json_object(run.lines, run.answers), run.status);
  }
  return run.status;
}

} // namespace

int main(int argc, char** argv) { return tool_main(argc, argv, query); }
