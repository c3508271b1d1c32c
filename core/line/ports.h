#pragma once
// The port table: the names a user may give for the usual serial devices.

#include <span>
#include <string>

/// One row of the port table: a name and the device it stands for.
struct PortEntry {
  const char* name;
  const char* path;
};

/// The port table, in order: S0 S1 USB0 USB1.
std::span<const PortEntry> port_table();
/// The device path for `text`: a port name (S0 S1 USB0 USB1, exactly) gives its device, a
/// text with a '/' is a device path itself. Null for anything else.
const char* lookup_port(const char* text);
/// The port names in table order, a blank between them: "S0 S1 USB0 USB1".
std::string port_names();
/// The usage error of an unknown port argument, one line on stderr.
void report_unknown_port(const char* text);
