/*
 * Translates between the three forms of a line speed, namely mode digit, bit/s and termios
 * constant, by walking one table from the top. Each walk ends at the row whose mode is null, so a
 * new speed must go above that row.
 */
#include "line/speeds.h"

#include <cstdio>

const SpeedEntry speeds[] = {
    {"0", B1200, 1200},   {"1", B2400, 2400},     {"2", B4800, 4800},
    {"3", B9600, 9600},   {"4", B19200, 19200},   {"5", B38400, 38400},
    {"6", B57600, 57600}, {"7", B115200, 115200}, {nullptr, B0, 0},
};

bool lookup_speed(const char* text, speed_t& speed) {
  const std::string given = text;
  for (const SpeedEntry* row = speeds; row->mode != nullptr; ++row) {
    // Both forms are compared as whole text: "4" and "19200" both give B19200, while "019200"
    // matches no row.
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
  // B0 stands in the end row, which row_of() does not reach, so it gives 0 like an unknown
  // constant.
  return row != nullptr ? row->rate : 0;
}

const char* mode_of(speed_t constant) {
  const SpeedEntry* row = row_of(constant);
  return row != nullptr ? row->mode : "?";
}

std::string speed_modes() {
  std::string modes;
  for (const SpeedEntry* row = speeds; row->mode != nullptr; ++row) {
    if (!modes.empty()) modes += ' ';
    modes += std::string(row->mode) + "->" + std::to_string(row->rate);
  }
  return modes;
}

void report_unknown_speed(const char* text) {
  std::fprintf(stderr, "Unknown speed_mode %s - allowed speed_mode values: %s\n", text,
               speed_modes().c_str());
}
