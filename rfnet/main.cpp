// rfnet: works on a whole network of XBee modules through the one on the line: lists the nodes,
// changes them all in one step that strands none, backs them up, checks them for drift and
// restores them.

#include <climits>

#include "api/api_mode.h"
#include "base/exit_status.h"
#include "cli/cli.h"
#include "line/serial_link.h"
#include "rfnet/assignments.h"
#include "rfnet/backup.h"
#include "rfnet/backup_file.h"
#include "rfnet/backup_read.h"
#include "rfnet/backup_update.h"
#include "rfnet/drift_check.h"
#include "rfnet/gateway_mode.h"
#include "rfnet/list_nodes.h"
#include "rfnet/net_command.h"
#include "rfnet/net_options.h"
#include "rfnet/network_set.h"
#include "rfnet/restore.h"
#include "rfnet/rfnet_usage.h"
#include "rfnet/roster.h"
#include "tool/tool_main.h"

namespace {

// What a command is given, read before the line is opened.
struct CommandInput {
  const std::vector<Assignment>& values;
  const std::vector<BackupNode>& roster;
  const std::string& folder;
  const Backup& backup;
  const std::vector<Restoring>& restoring;
};

int run_command(NetCommandKind kind, const CommandLine& line, const NetOptions& own,
                SerialLink& link, const CommandInput& input) {
  switch (kind) {
  case NetCommandKind::list: return list_network(line, own, link);
  case NetCommandKind::set: return set_network(line, own, link, input.values, input.roster);
  case NetCommandKind::backup: return backup_network(line, link, input.folder, own.passes);
  case NetCommandKind::check: return check_network(line, link, input.backup, own.passes);
  case NetCommandKind::restore:
    return restore_network(line, own, link, input.restoring, input.roster);
  }
  return exit_usage;
}

int network(int argc, char** argv) {
  // The command line: options, the command, the port, the speed mode, the command's arguments.
  CommandLine line;
  NetOptions own;
  const ToolSyntax syntax = {.tool = "rfnet",
                             .usage = print_usage,
                             .help = help,
                             .count = {3, INT_MAX},
                             .options = net_options(own),
                             .shared = SharedRows::network};
  if (const int status = read_command_line(argc, argv, syntax, line); status >= 0) return status;
  NetCommand command;
  if (!read_net_command(line, own, program_name(argc, argv, "rfnet"), command)) return exit_usage;
  // A network is reached in API mode only: frames, whichever --api says.
  if (!line.options.protocol->binary_input) line.options.protocol = &api_mode_protocol;
  line.options.wait_for_answers = true;
  // What the command is given is checked before the line is opened.
  std::vector<Assignment> values;
  if (command.kind == NetCommandKind::set && !read_assignments(command.arguments, values))
    return exit_usage;
  const std::string folder = command.arguments.empty() ? "" : command.arguments.front();
  if (command.kind == NetCommandKind::backup) {
    if (const int status = backup_folder_fits(folder); status != exit_completed) return status;
  }
  std::vector<BackupNode> roster;
  if (own.expect != nullptr && !read_roster(own.expect, roster)) return exit_usage;
  Backup backup;
  std::vector<Restoring> restoring;
  if (command.kind == NetCommandKind::check || command.kind == NetCommandKind::restore) {
    if (!read_backup(folder, backup)) return exit_usage;
  }
  if (command.kind == NetCommandKind::restore &&
      !choose_restoring(own, backup, {command.arguments.begin() + 1, command.arguments.end()},
                        restoring)) {
    return exit_usage;
  }
  SerialLink link;
  if (!choose_line({.port = command.port, .speed_mode = command.speed_mode}, link, line.options))
    return exit_usage;
  if (!open_line(link)) return exit_port_failure;
  GatewayMode gateway;
  gateway.saves =
      (command.kind == NetCommandKind::set || command.kind == NetCommandKind::restore) &&
      !own.check && !own.no_write;
  if (const int status = take_gateway_into_api_mode(link, line, gateway); status >= 0)
    return status;
  // The local module's AP is this run's, not its own: a check or a restore leaves it alone, and
  // a backup records the module's own.
  if (gateway.switched) {
    for (BackupProfile& module : backup.modules) {
      if (!module.local) continue;
      std::erase_if(module.profile.settings,
                    [](const ProfileSetting& setting) { return setting.name == "ap"; });
    }
  }
  int status =
      run_command(command.kind, line, own, link, {values, roster, folder, backup, restoring});
  put_gateway_back(link, line, gateway);
  if (gateway.switched && command.kind == NetCommandKind::backup &&
      (status == exit_completed || status == exit_no_answer)) {
    bool failed = false;
    update_backup(folder, {{}}, {{"ap", "0"}}, failed);
    if (failed) status = exit_port_failure;
  }
  return status;
}

} // namespace

int main(int argc, char** argv) { return tool_main(argc, argv, network); }
