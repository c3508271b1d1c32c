/*
 * Resolves a port argument to a device path through one small table, which also supplies the names
 * listed when a port is unknown.
 */
#include "ports.h"

#include <cstdio>
#include <cstring>

namespace {

struct PortEntry {
  const char* name;
  const char* path;
};

constexpr PortEntry port_table[] = {
    {"S0", "/dev/ttyS0"}, {"S1", "/dev/ttyS1"}, {"USB0", "/dev/ttyUSB0"}, {"USB1", "/dev/ttyUSB1"}};

} // namespace

// A path comes back as the caller's own pointer, valid only as long as `text`; "USB0" gives
// "/dev/ttyUSB0", and a name not in the table gives null.
const char* lookup_port(const char* text) {
  // Any path names a device: /dev/ttyACM0, /dev/serial/by-id/..., a pseudo-terminal.
  if (std::strchr(text, '/') != nullptr) return text;
  const char* path = nullptr;
  for (const PortEntry& row : port_table) {
    if (std::strcmp(text, row.name) == 0) path = row.path;
  }
  return path;
}

std::string port_names() {
  std::string names;
  for (const PortEntry& row : port_table) {
    if (!names.empty()) names += ' ';
    names += row.name;
  }
  return names;
}

void report_unknown_port(const char* text) {
  std::fprintf(stderr, "Unknown port %s - allowed ports: %s, or a device path\n", text,
               port_names().c_str());
}
