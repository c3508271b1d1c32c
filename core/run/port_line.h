#pragma once
// The serial port as the run's line: a non-blocking descriptor, waited on with poll() and a
// timer descriptor for the deadline.

#include "line/serial_link.h"
#include "run/line.h"

struct PortLine final : Line {
  explicit PortLine(SerialLink& line);
  ~PortLine() override;

  Ready wait(const Watch& watch) override;
  Transfer read(std::span<char> buffer) override;
  Transfer write(std::string_view bytes) override;
  void flush_input() override;
  void drop_output() override;
  bool set_speed(speed_t speed, std::string& reason) override;

private:
  SerialLink& link_;
  /// A timer descriptor for deadlines: the kernel lets a poll timeout run late by 0.1 % of its
  /// length (2 ms of the guard time), a timer by the thread's timer slack (50 us) only. -1 when
  /// the system had none: the poll timeout then serves.
  int timer_fd_ = -1;
  Time armed_ = Time::min(); ///< the deadline the timer is set to
  unsigned continues_ = 0;   ///< the process's SIGCONTs as the last wait counted them
};
