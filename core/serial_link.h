#pragma once
// The open serial line: its device, speed, descriptor and settings in one value, and how it
// is opened and set up.

#include <termios.h>

/// The line of a run. main fills `path` and `speed`; open_serial_link() the rest.
struct SerialLink {
  const char* path = "";   ///< the device, empty until a port is chosen
  speed_t speed = B19200;  ///< the line speed's constant
  int port_fd = -1;        ///< the open device
  termios line_settings{}; ///< as read from the device and changed by set_line_options()
};

/// Changes `settings` to the line this system speaks: 8-N-1 at `line_speed`, raw, CR in as LF.
void set_line_options(termios& settings, speed_t line_speed);
/// Opens `link.path` and sets up the line. Returns only on success; otherwise it prints why
/// and ends the process with exit_port_failure (no other thread exists yet).
void open_serial_link(SerialLink& link);
/// Changes the line to `speed` (speed mode auto).
void set_line_speed(SerialLink& link, speed_t speed);
