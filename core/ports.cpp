#include <cstdio>
#include <cstring>

#include "serial_link.h"

const char* const s0 = "S0";
const char* const s1 = "S1";
const char* const u0 = "USB0";
const char* const u1 = "USB1";
const char* const serialPort0 = "/dev/ttyS0";
const char* const serialPort1 = "/dev/ttyS1";
const char* const USBserialPort0 = "/dev/ttyUSB0";
const char* const USBserialPort1 = "/dev/ttyUSB1";

const char* serialPort = "";

namespace {
struct PortEntry {
  const char* name;
  const char* path;
};
const PortEntry ports[] = {
    {s0, serialPort0}, {s1, serialPort1}, {u0, USBserialPort0}, {u1, USBserialPort1}};
} // namespace

bool lookup_port(const char* text) {
  // Any path names a device: /dev/ttyACM0, /dev/serial/by-id/..., a pseudo-terminal.
  if (std::strchr(text, '/') != nullptr) {
    serialPort = text;
    return true;
  }
  bool matched = false;
  for (const PortEntry& row : ports) {
    if (std::strcmp(text, row.name) == 0) {
      serialPort = row.path;
      matched = true;
    }
  }
  return matched;
}

void report_unknown_port(const char* text) {
  std::fprintf(stderr, "Unknown port %s - allowed ports: S0 S1 USB0 USB1, or a device path\n",
               text);
}
