#include "rfsim/nodes.h"

#include "rfsim/parameters.h"

namespace rfsim {

RemoteNode remote_node(int index) {
  const auto n = static_cast<std::uint32_t>(index);
  // Signal strengths from -37 to -96 dBm, so that a thousand nodes stay within what is heard.
  constexpr std::uint32_t strengths = 60;
  return {static_cast<std::uint16_t>(n), 0x13A200, 0x40B00000 + n,
          static_cast<std::uint8_t>(0x25 + (n - 1) % strengths), "NODE" + std::to_string(index)};
}

std::string record_lines(const RemoteNode& node) {
  return hex(node.my) + '\r' + hex(node.sh) + '\r' + hex(node.sl) + '\r' + hex(node.db) + '\r' +
         node.ni + "\r\r";
}

std::string record_bytes(const RemoteNode& node) {
  return big_endian(node.my, 2) + big_endian(node.sh, 4) + big_endian(node.sl, 4) +
         big_endian(node.db, 1) + node.ni + '\0';
}

} // namespace rfsim
