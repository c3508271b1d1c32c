/*
 * Writes and reads the network.json of a backup folder. Writing is plain text assembly; reading
 * parses the JSON, checks its format name, then the local address, then each node in turn, and
 * stops at the first fault with one message. Addresses are brought to one spelling as they are
 * read, and the checks for repeated modules rest on that.
 */
#include "rfnet/network_file.h"

#include <cstdio>
#include <ctime>

#include "catalog/request.h"
#include "output/json.h"
#include "output/json_reader.h"
#include "rfnet/backup_file.h"

namespace {

constexpr const char* network_format = "rftools-network";
constexpr const char* file_name = "network.json";

// The first member of that name wins; null when there is none, which is_string and is_address take
// as a failed check.
const JsonValue* member(const JsonValue& object, const std::string& name) {
  for (const JsonMember& each : object.members) {
    if (each.first == name) return &each.second;
  }
  return nullptr;
}

bool is_string(const JsonValue* value) {
  return value != nullptr && value->kind == JsonValue::Kind::string;
}

bool is_address(const JsonValue* value) {
  Target target;
  return is_string(value) && value->text.size() == 16 && read_address(value->text, target);
}

// An address as messages and the profiles' names have it: hex digits in upper case.
std::string address_of(const JsonValue& value) {
  // The value must have passed is_address: the result of read_address is not looked at here.
  Target target;
  read_address(value.text, target);
  return address_text(target);
}

// Returns false in every case, so a check can report and leave in one statement.
bool fault(const std::string& folder, const std::string& what) {
  std::fprintf(stderr, "The backup's %s/%s %s\n", folder.c_str(), file_name, what.c_str());
  return false;
}

} // namespace

std::string network_text(const NetworkFile& network) {
  std::string text = "{\n  \"format\": " + json_string(network_format) +
                     ",\n  \"version\": 1,\n  \"time\": " + json_string(network.time) +
                     ",\n  \"local\": " + json_string(network.local) + ",\n  \"nodes\": [";
  for (std::size_t i = 0; i < network.nodes.size(); ++i) {
    // The separator goes before each node, so no comma trails the last one.
    text += std::string(i == 0 ? "\n" : ",\n") +
            "    {\"address\": " + json_string(network.nodes[i].address) +
            ", \"ni\": " + json_string(network.nodes[i].ni) + "}";
  }
  // With no nodes the bracket closes on the same line, as "nodes": [].
  return text + (network.nodes.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

bool read_network_file(const std::string& folder, NetworkFile& network) {
  std::string text;
  if (!read_backup_file(folder, file_name, text)) return false;
  JsonValue root;
  JsonFault json_fault;
  if (!read_json(text, root, json_fault)) {
    return fault(folder, "is no JSON: line " + std::to_string(json_fault.place.line) + ", column " +
                             std::to_string(json_fault.place.column) + ": " + json_fault.message);
  }
  const JsonValue* format = member(root, "format");
  if (root.kind != JsonValue::Kind::object || !is_string(format) || format->text != network_format)
    return fault(folder, "is not an rftools network file");
  const JsonValue* local = member(root, "local");
  const JsonValue* nodes = member(root, "nodes");
  if (!is_address(local)) return fault(folder, "names no local module's address");
  if (nodes == nullptr || nodes->kind != JsonValue::Kind::array)
    return fault(folder, "holds no array of nodes");
  // Cleared only once the top level has passed; a fault in a node further down returns false with
  // the nodes before it already filled in.
  network = {};
  network.local = address_of(*local);
  // The time is optional: without a string there it stays empty.
  if (const JsonValue* time = member(root, "time"); is_string(time)) network.time = time->text;
  // Each module once: a node named twice would be checked, restored and reported twice.
  std::vector<std::size_t> lines;
  for (const JsonValue& node : nodes->items) {
    const JsonValue* address = member(node, "address");
    const JsonValue* ni = member(node, "ni");
    const std::string line = std::to_string(node.place.line);
    if (!is_address(address) || !is_string(ni))
      return fault(folder, "holds a node without an address and an NI (line " + line + ")");
    // Compared in the one spelling, so two entries that differ only in the case of their hex
    // digits count as the same module.
    const std::string name = address_of(*address);
    if (name == network.local) {
      std::string what = "names the local module ";
      what += name;
      what += " as a node too (line " + line + ")";
      return fault(folder, what);
    }
    for (std::size_t i = 0; i < network.nodes.size(); ++i) {
      if (network.nodes[i].address == name) {
        std::string what = "names the node ";
        what += name;
        what += " twice (lines " + std::to_string(lines[i]) + " and " + line + ")";
        return fault(folder, what);
      }
    }
    network.nodes.push_back({name, ni->text});
    // Kept in step with network.nodes: lines[i] is where nodes[i] stands in the file, for the
    // message about a repeated node.
    lines.push_back(node.place.line);
  }
  return true;
}

std::string backup_time() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // UTC, as the Z at the end of the format promises.
  gmtime_r(&now, &utc);
  char text[32];
  // A four-digit year gives 20 characters and the terminator, well within the 32.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}
