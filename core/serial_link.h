#pragma once
// The serial line: port and speed tables, and opening and setting up the line.

#include <termios.h>

struct SpeedEntry {
  const char* mode; ///< "0" to "7"; null in the row that ends the table
  speed_t constant; ///< B1200 ... B115200
  int rate;         ///< the line speed in bit/s, also accepted in place of the mode
};

/// The speed table, ended by a row whose mode is null.
extern const SpeedEntry speeds[];
/// The chosen speed constant; B19200 unless a speed mode says otherwise.
extern speed_t speed;

extern const char* const s0;
extern const char* const s1;
extern const char* const u0;
extern const char* const u1;
extern const char* const serialPort0;
extern const char* const serialPort1;
extern const char* const USBserialPort0;
extern const char* const USBserialPort1;
/// The path of the chosen device; empty until a port is chosen.
extern const char* serialPort;

/// The descriptor of the open line, one per process.
extern int sd;
/// The line's settings as read from the device and changed by open_serial_link().
extern struct termios opciones;

/// Sets `speed` from a mode ("0".."7") or a line speed ("1200".."115200"). False if neither.
bool lookup_speed(const char* text);
/// Sets `serialPort` from a port name (S0 S1 USB0 USB1) or a device path (a text with '/').
bool lookup_port(const char* text);
/// The line speed in bit/s of a speed constant, 0 when it is not in the table.
int rate_of(speed_t constant);
/// The speed mode ("0".."7") of a speed constant, "?" when it is not in the table.
const char* mode_of(speed_t constant);

/// The usage errors of the speed mode and the port argument, one line each on stderr.
void report_unknown_speed(const char* text);
void report_unknown_port(const char* text);

/// Changes `settings` to the line this system speaks: 8-N-1 at `line_speed`, raw, CR in as LF.
void set_line_options(struct termios& settings, speed_t line_speed);
/// Opens `serialPort` and sets up the line into `sd`. Returns only on success; otherwise it
/// prints why and ends the process with exit_port_failure.
void open_serial_link();
