#pragma once
// Remote AT command frames (0x17) and their answers (0x97) for tests that drive the emulator's
// network on a simulated clock: node k by either address, and the answers it gives.

#include <cstdint>
#include <string>
#include <string_view>

#include "support/module_frames.h"

namespace test {

inline constexpr std::uint64_t unused_wide = 0xFFFFFFFFFFFFFFFF;
inline constexpr int unused_narrow = 0xFFFE;
inline constexpr int apply = 0x02;

inline std::string big_endian(std::uint64_t value, int width) {
  std::string data;
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
    data += static_cast<char>((value >> shift) & 0xFF);
  return data;
}

struct To {
  std::uint64_t wide;
  int narrow;
};

// Node k by its 64-bit address, and anyone by a 16-bit one.
inline To node(int index) {
  return {0x0013A20040B00000ULL + static_cast<unsigned>(index), unused_narrow};
}
inline To my(int address) { return {unused_wide, address}; }

inline std::string remote(const To& to, std::string_view letters, int id = 1, int options = 0,
                          std::string_view parameter = "") {
  return bytes({0x17, id}) + big_endian(to.wide, 8) +
         big_endian(static_cast<unsigned>(to.narrow), 2) + bytes({options}) + std::string(letters) +
         std::string(parameter);
}

// The answer from `from`, node k's answers giving both its addresses.
inline std::string remote_response(const To& from, std::string_view letters, int id, int status,
                                   std::string_view value = "") {
  return bytes({0x97, id}) + big_endian(from.wide, 8) +
         big_endian(static_cast<unsigned>(from.narrow), 2) + std::string(letters) +
         bytes({status}) + std::string(value);
}
inline To from(int index) { return {node(index).wide, index}; }

} // namespace test
