#pragma once
// The speed table: speed modes, the terminal's speed constants, and the line speeds.

#include <termios.h>

#include <string>

struct SpeedEntry {
  const char* mode; ///< "0" to "7"; null in the row that ends the table
  speed_t constant; ///< B1200 ... B115200
  int rate;         ///< the line speed in bit/s, also accepted in place of the mode
};

/// The speed table, ended by a row whose mode is null.
extern const SpeedEntry speeds[];

/// The order in which speed mode auto tries the speeds: the factory speed first, then from
/// the fastest down.
inline constexpr speed_t search_order[] = {B9600,  B115200, B57600, B38400,
                                           B19200, B4800,   B2400,  B1200};

/// The speed constant for a mode ("0".."7") or a line speed ("1200".."115200"), into `speed`.
/// False, leaving `speed` as it was, if `text` is neither.
bool lookup_speed(const char* text, speed_t& speed);
/// The line speed in bit/s of a speed constant, 0 when it is not in the table.
int rate_of(speed_t constant);
/// The speed mode ("0".."7") of a speed constant, "?" when it is not in the table.
const char* mode_of(speed_t constant);
/// Each mode with its line speed, in table order: "0->1200 1->2400 ... 7->115200".
std::string speed_modes();
/// The usage error of an unknown speed mode, one line on stderr.
void report_unknown_speed(const char* text);
