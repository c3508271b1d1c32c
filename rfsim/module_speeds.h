#pragma once
// The module's interface speeds, rfsim's own table. The tools have one too; this one is kept
// apart on purpose: the tests hold the tools against the emulator, so the emulator must not take
// its facts from the code under test.

#include <termios.h>

#include <chrono>
#include <cstdint>

namespace rfsim {

/// The line speed in bit/s of a BD value, 0 when it is out of range.
int rate_of_bd(std::uint32_t bd);

/// The bit rate of a termios speed constant, 0 for one that no BD value runs at.
int rate_of_speed(speed_t constant);

/// How long a byte takes on an 8-N-1 line at `rate` bit/s (10 bit times), rounded up; zero for
/// a rate of 0.
std::chrono::nanoseconds byte_time(int rate);

} // namespace rfsim
