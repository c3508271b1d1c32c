/*
 * Maps short port names to device paths through one constant table, which the lookup, the list of
 * names and the error message all read, so a new row reaches all three.
 */
#include "line/ports.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr PortEntry ports[] = {
    {"S0", "/dev/ttyS0"}, {"S1", "/dev/ttyS1"}, {"USB0", "/dev/ttyUSB0"}, {"USB1", "/dev/ttyUSB1"}};

} // namespace

// The table is static, so the span stays valid for the whole run.
std::span<const PortEntry> port_table() { return ports; }

const char* lookup_port(const char* text) {
  // Any path names a device: /dev/ttyACM0, /dev/serial/by-id/..., a pseudo-terminal.
  if (std::strchr(text, '/') != nullptr) return text;
  // Stays null when no row matches; the comparison is exact, so "usb0" finds nothing.
  const char* path = nullptr;
  for (const PortEntry& row : ports) {
    if (std::strcmp(text, row.name) == 0) path = row.path;
  }
  return path;
}

std::string port_names() {
  std::string names;
  for (const PortEntry& row : ports) {
    if (!names.empty()) names += ' ';
    names += row.name;
  }
  return names;
}

void report_unknown_port(const char* text) {
  std::fprintf(stderr, "Unknown port %s - allowed ports: %s, or a device path\n", text,
               port_names().c_str());
}
