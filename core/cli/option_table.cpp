#include "cli/option_table.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr OptionRow rows[] = {
    {OptionId::help, "help", 'h', OptionValue::none, nullptr, "print this help and exit", nullptr,
     nullptr},
    {OptionId::version, "version", 'V', OptionValue::none, nullptr, "print the version and exit",
     nullptr, nullptr},
    {OptionId::wait, "wait", 'w', OptionValue::none, nullptr,
     "follow the module's answers instead of fixed delays", "rfquery rfconfig rfsend", nullptr},
    {OptionId::timeout, "timeout", 0, OptionValue::required, "MS",
     "the longest wait for an answer, 1-600000 (default 2000)", nullptr,
     "Invalid timeout - give milliseconds from 1 to 600000 after --timeout\n"},
    {OptionId::guard_time, "guard-time", 0, OptionValue::required, "MS",
     "the module's guard time GT, 2-3300 (default 1000): its OK to +++ comes no sooner",
     "rfquery rfconfig rfsend",
     "Invalid guard time - give milliseconds from 2 to 3300 after --guard-time\n"},
    {OptionId::json, "json", 0, OptionValue::none, nullptr,
     "print the answers as JSON on stdout (implies --wait)", nullptr, nullptr},
    {OptionId::api, "api", 0, OptionValue::optional, "escaped",
     "talk to a module in API mode, AP=1 (=escaped: AP=2); implies --wait", nullptr, nullptr},
    {OptionId::remote, "remote", 0, OptionValue::required, "ADDR",
     "send the requests over the air to the module ADDR: its 64-bit address as 16 hex digits "
     "(SH then SL), its MY as 1-4, or ni:NAME, the node a discovery finds by that NI; all: "
     "every node ND finds (not rfconfig); implies --api",
     "rfquery rfconfig rfsend",
     "Invalid remote address - give the module's 64-bit address as 16 hex digits, or its MY, "
     "after --remote\n"},
    {OptionId::list_ports, "list-ports", 'L', OptionValue::none, nullptr,
     "list the serial devices present and exit; opens none", nullptr, nullptr},
    {OptionId::param, "param", 'p', OptionValue::required, "LIST",
     "read these instead of the nine, such as id,dl,dh,vr", "rfquery",
     "Invalid parameter list - give two letters each, such as id,dl,dh,vr, after --param\n"},
    {OptionId::write, "write", 0, OptionValue::none, nullptr,
     "save the settings with atwr before leaving command mode", "rfconfig", nullptr},
    {OptionId::save, "save", 0, OptionValue::required, "FILE",
     "read the whole configuration into the profile FILE (-: standard output); with "
     "--remote all FILE is a folder, one profile a node",
     "rfquery",
     "Invalid profile file - give a file name, or - for standard output, after --save\n"},
    {OptionId::load, "load", 0, OptionValue::required, "FILE",
     "set the module as the profile FILE says, only what differs (no ID MY DL BD then)", "rfconfig",
     "Invalid profile file - give a file name after --load\n"},
    {OptionId::quiet, "quiet", 'q', OptionValue::none, nullptr,
     "no transcript: only the tool's own lines on stderr", "rfnet", nullptr},
    {OptionId::check, "check", 0, OptionValue::none, nullptr,
     "set, restore: change nothing, show what would change, exit 1 when anything would", "rfnet",
     nullptr},
    {OptionId::no_write, "no-write", 0, OptionValue::none, nullptr,
     "set, restore: no atwr, the changes last until a reset", "rfnet", nullptr},
    {OptionId::partial, "partial", 0, OptionValue::none, nullptr,
     "set: go on with the nodes that took the values when some did not", "rfnet", nullptr},
    {OptionId::dot, "dot", 0, OptionValue::none, nullptr,
     "list: the network as a Graphviz graph on stdout", "rfnet", nullptr},
    {OptionId::with_network, "with-network", 0, OptionValue::none, nullptr,
     "restore: the parameters that decide reach (ID CH MM EE) too, the way set changes them",
     "rfnet", nullptr},
    {OptionId::onto, "onto", 0, OptionValue::required, "ADDR",
     "restore: put the one profile named onto the module ADDR, a replacement", "rfnet",
     "Invalid address - give the new module's 64-bit address as 16 hex digits after --onto\n"},
    {OptionId::check, "check", 0, OptionValue::none, nullptr,
     "with --load: change nothing, show what differs, exit 1 when anything does", "rfconfig",
     nullptr},
    {OptionId::no_write, "no-write", 0, OptionValue::none, nullptr,
     "with --load: no atwr, the changes last until a reset", "rfconfig", nullptr},
    {OptionId::force, "force", 0, OptionValue::none, nullptr,
     "with --load: take a profile of another module family", "rfconfig", nullptr},
    {OptionId::with_network, "with-network", 0, OptionValue::none, nullptr,
     "with --load and --remote: the profile's ID CH MM EE too, which decide reach", "rfconfig",
     nullptr},
};

} // namespace

std::span<const OptionRow> option_rows() { return rows; }

bool takes_option(const OptionRow& row, const char* tool) {
  if (row.only_for == nullptr) return true;
  const std::string_view tools = row.only_for;
  const std::string_view name = tool;
  for (std::size_t at = 0; at <= tools.size();) {
    const std::size_t end = std::min(tools.find(' ', at), tools.size());
    if (tools.substr(at, end - at) == name) return true;
    at = end + 1;
  }
  return false;
}

std::string long_form(const OptionRow& row) {
  std::string form = std::string("--") + row.long_name;
  if (row.value == OptionValue::required) form += std::string(" ") + row.value_name;
  if (row.value == OptionValue::optional) form += std::string("[=") + row.value_name + "]";
  return form;
}
