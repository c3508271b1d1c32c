/*
 * Converts between BD values, bit rates and termios speed constants from one table, and turns a
 * bit rate into the time a byte takes.
 */
#include "rfsim/module_speeds.h"

#include <iterator>

namespace rfsim {

namespace {

struct Speed {
  int rate;
  speed_t constant;
};

// Indexed by BD.
constexpr Speed speeds[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                            {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};

} // namespace

int rate_of_bd(std::uint32_t bd) { return bd < std::size(speeds) ? speeds[bd].rate : 0; }

int rate_of_speed(speed_t constant) {
  for (const Speed& speed : speeds) {
    if (speed.constant == constant) return speed.rate;
  }
  return 0;
}

std::chrono::nanoseconds byte_time(int rate) {
  if (rate <= 0) return std::chrono::nanoseconds::zero();
  constexpr long long bit_ns_times_rate = 10LL * 1'000'000'000;
  // Adding rate - 1 before dividing rounds up: 9600 bit/s gives 1,041,667 ns, not 1,041,666.
  return std::chrono::nanoseconds((bit_ns_times_rate + rate - 1) / rate);
}

} // namespace rfsim
