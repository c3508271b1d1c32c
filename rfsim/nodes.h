#pragma once
// The remote modules in range that answer a node discovery (ATND), and their records.

#include <cstdint>
#include <string>

namespace rfsim {

/// Most remote modules rfsim plays: as many as one network behind a gateway holds.
inline constexpr int max_nodes = 1000;

struct RemoteNode {
  std::uint16_t my;
  std::uint32_t sh;
  std::uint32_t sl;
  std::uint8_t db; ///< signal strength, -dBm
  std::string ni;
};

/// Remote module `index` (1 to max_nodes): every value derived from the index, so that tests
/// can name what they expect. DB is 24 + K (hex) for the first 60, then goes round again.
RemoteNode remote_node(int index);

/// Its record in command mode: MY, SH, SL, DB, NI, each ending in a CR, then an empty line.
std::string record_lines(const RemoteNode& node);

/// Its record in an API response: MY (2 bytes), SH (4), SL (4), DB (1), NI ending in 0x00.
std::string record_bytes(const RemoteNode& node);

} // namespace rfsim
