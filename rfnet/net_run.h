#pragma once
// What rfnet's commands share: the modules of the network as they work on them, the lines they
// send each one, and the run.

#include <string>
#include <vector>

#include "catalog/tool_line.h"
#include "cli/cli.h"
#include "line/serial_link.h"
#include "tool/discovery_passes.h"
#include "tool/run.h"

/// A module of the network: a node that a discovery found, or the local module.
struct Member {
  Target target; ///< the local module: not remote
  std::string ni;
  std::string my;
  std::string db; ///< the discovery's signal strength, -dBm in hex
};

Member local_member();
Member node_member(const NdRecord& node);
bool is_local(const Member& member);
/// How messages name it: `Node 0013A20040B00001 "NODE1"`, or "The local module".
std::string member_name(const Member& member);
/// The 64-bit address of a node as 16 hex digits, from its SH and SL as a read shows them.
std::string address_of(const std::string& sh, const std::string& sl);

/// A read of `name` from `target`, shown as rfquery shows it ("atid:"). It goes queued: it then
/// applies nothing that waits on the module.
ToolLine read_line(const Target& target, const std::string& name);
/// A set of `name` to `value` on `target` that waits for the module's AC.
ToolLine set_line(const Target& target, const std::string& name, const std::string& value);
/// An execute of `name` (wr, ac) on `target`, taking effect `when` says.
ToolLine action_line(const Target& target, const std::string& name, Effect when);
/// Puts the member's name over the first of `lines` from `from` on: the transcript's heading.
void head_lines(std::vector<ToolLine>& lines, std::size_t from, const Member& member);

/// run_tool() following the answers, as API mode does.
RunResult run_network(SerialLink& link, const CommandLine& line, std::vector<ToolLine> lines,
                      const FollowUp& follow_up = {});
/// The nodes of a `discovery`'s answer, sorted by address; none when it failed.
std::vector<NdRecord> discovered(const Answer& discovery);
/// A follow-up for a run whose first line is a discovery: the discovery again, as `passes` has
/// it, then `then` (none: the run ends). `passes` holds what the look found.
FollowUp after_discovery(DiscoveryPasses& passes, FollowUp then = {});
