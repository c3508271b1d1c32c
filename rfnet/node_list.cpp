#include "rfnet/node_list.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "output/json.h"
#include "tool/every_node.h"

namespace {

std::string address(const NdRecord& node) { return address_text(node_target(node)); }

// A DOT string: quotes and backslashes escaped; NI holds printable ASCII only.
std::string dot_string(const std::string& text) {
  std::string quoted = "\"";
  for (const char ch : text) {
    if (ch == '"' || ch == '\\') quoted += '\\';
    quoted += ch;
  }
  return quoted + "\"";
}

// A label of two lines: the address over the NI.
std::string dot_label(const std::string& address, const std::string& ni) {
  // Both parts are escaped before they are joined, so the \n between them stays a DOT line break.
  // The closing quote of the first and the opening quote of the second are dropped: "A" and "B"
  // become "A\nB".
  const std::string top = dot_string(address);
  const std::string bottom = dot_string(ni);
  return top.substr(0, top.size() - 1) + "\\n" + bottom.substr(1);
}

} // namespace

int rssi_dbm(const std::string& db) {
  int value = 0;
  const auto [rest, failure] = std::from_chars(db.data(), db.data() + db.size(), value, 16);
  // The whole text has to be hex digits: "25" is 0x25, so -37, but "2G" stops at the G and gives
  // 0.
  if (db.empty() || failure != std::errc() || rest != db.data() + db.size()) return 0;
  return -value;
}

std::string node_table(const std::vector<NdRecord>& nodes) {
  if (nodes.empty()) return {}; // no header over no rows: the run failed, and stderr says why
  std::vector<std::array<std::string, 4>> rows = {{"ADDRESS", "MY", "NI", "RSSI"}};
  for (const NdRecord& node : nodes)
    rows.push_back({address(node), node.my, node.ni, std::to_string(rssi_dbm(node.db))});
  std::array<std::size_t, 3> widths{};
  for (const auto& row : rows) {
    for (std::size_t column = 0; column < widths.size(); ++column)
      widths[column] = std::max(widths[column], row[column].size());
  }
  std::string table;
  for (const auto& row : rows) {
    for (std::size_t column = 0; column < widths.size(); ++column) {
      table += row[column];
      table.append(widths[column] - row[column].size() + 2, ' ');
    }
    table += row[3] + "\n";
  }
  return table;
}

std::string nodes_json(const std::vector<NdRecord>& nodes) {
  std::string json = "[";
  for (const NdRecord& node : nodes) {
    // Only the opening bracket is there before the first node, so it gets no comma.
    if (json.size() > 1) json += ',';
    json += "{\"address\":" + json_string(address(node)) + ",\"my\":" + json_string(node.my) +
            ",\"ni\":" + json_string(node.ni) +
            ",\"rssi_dbm\":" + std::to_string(rssi_dbm(node.db)) + "}";
  }
  return json + "]\n";
}

std::string network_dot(const std::string& local_address, const std::string& local_ni,
                        const std::vector<NdRecord>& nodes) {
  // twopi puts the root in the middle and the nodes around it. On its own it draws them on a
  // circle too small for their labels: three rows of text each (two of the node, the RSSI of
  // its edge) lie over one another from three nodes on. A ring 3 inches out, with the nodes
  // moved apart where they would still overlap, keeps every text clear up to hundreds of nodes.
  const std::string local = dot_string(local_address);
  std::string dot =
      "graph network {\n  layout=twopi;\n  overlap=false;\n  ranksep=3;\n  root=" + local + ";\n";
  dot +=
      "  " + local + " [label=" + dot_label(local_address, local_ni) + ", shape=doublecircle];\n";
  for (const NdRecord& node : nodes) {
    const std::string name = dot_string(address(node));
    dot += "  " + name + " [label=" + dot_label(address(node), node.ni) + "];\n";
    dot += "  " + local + " -- ";
    dot += name + " [label=" + dot_string(std::to_string(rssi_dbm(node.db)) + " dBm") + "];\n";
  }
  return dot + "}\n";
}
