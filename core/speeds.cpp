/*
 * Translates between speed_mode digits, termios constants and bit rates through one table, which
 * the lookups scan from the top. A lookup by text also stores its result in the shared `speed`.
 */
#include <cstdio>
#include <string>

#include "serial_link.h"

// The null mode ends each scan, so a new row must go before it.
const SpeedEntry speeds[] = {
    {"0", B1200, 1200},   {"1", B2400, 2400},     {"2", B4800, 4800},
    {"3", B9600, 9600},   {"4", B19200, 19200},   {"5", B38400, 38400},
    {"6", B57600, 57600}, {"7", B115200, 115200}, {nullptr, B0, 0},
};

speed_t speed = B19200;

// Accepts mode or rate: "3" and "9600" both set B9600. Without a match `speed` keeps its value.
// `text` must not be null.
bool lookup_speed(const char* text) {
  const std::string given = text;
  for (const SpeedEntry* row = speeds; row->mode != nullptr; ++row) {
    if (given == row->mode || given == std::to_string(row->rate)) {
      speed = row->constant;
      return true;
    }
  }
  return false;
}

namespace {

const SpeedEntry* row_of(speed_t constant) {
  for (const SpeedEntry* row = speeds; row->mode != nullptr; ++row) {
    if (row->constant == constant) return row;
  }
  return nullptr;
}

} // namespace

int rate_of(speed_t constant) {
  const SpeedEntry* row = row_of(constant);
  return row != nullptr ? row->rate : 0;
}

const char* mode_of(speed_t constant) {
  const SpeedEntry* row = row_of(constant);
  return row != nullptr ? row->mode : "?";
}

void report_unknown_speed(const char* text) {
  std::fprintf(stderr,
               "Unknown speed_mode %s - allowed speed_mode values: 0->1200 1->2400 2->4800 "
               "3->9600 4->19200 5->38400 6->57600 7->115200\n",
               text);
}
