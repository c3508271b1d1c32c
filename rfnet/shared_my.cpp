/*
 * Finds the nodes of a discovery that share a 16-bit address and words one warning line for each
 * such group, comparing every node with those after it.
 */
#include "rfnet/shared_my.h"

#include <charconv>
#include <optional>

#include "rfnet/net_run.h"
#include "tool/every_node.h"

namespace {

// A discovery's MY as a number; none when it is no 16-bit address.
std::optional<unsigned> address16(const std::string& my) {
  unsigned value = 0;
  const auto [rest, failure] = std::from_chars(my.data(), my.data() + my.size(), value, 16);
  // Text with anything after the digits is refused whole: "12G4" stops at G.
  if (my.empty() || failure != std::errc() || rest != my.data() + my.size()) return std::nullopt;
  // This also drops values too wide for 16 bits, such as 10000.
  if (value >= 0xFFFE) return std::nullopt;
  return value;
}

} // namespace

std::string shared_my_warnings(const std::vector<NdRecord>& nodes) {
  std::string warnings;
  std::vector<bool> told(nodes.size(), false);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const std::optional<unsigned> my = address16(nodes[i].my);
    if (told[i] || !my) continue;
    std::vector<std::string> names = {member_name(node_member(nodes[i]))};
    for (std::size_t j = i + 1; j < nodes.size(); ++j) {
      if (address16(nodes[j].my) != my) continue;
      // Marks the node as named, so that with three sharing nodes the second does not start a
      // shorter warning of its own.
      told[j] = true;
      names.push_back(member_name(node_member(nodes[j])));
    }
    if (names.size() < 2) continue;
    std::string line = "Warning: ";
    for (std::size_t k = 0; k < names.size(); ++k)
      line += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
    warnings += line + " share MY " + nodes[i].my + " - give " +
                (names.size() == 2 ? "one of them" : "all but one of them") + " another\n";
  }
  return warnings;
}
