#pragma once
// The line as the run's loop sees it: bytes in, bytes out, and the one wait of the run. The
// real one is the serial port (port_line.h); the tests' one is a module played in memory.

#include <termios.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "run/clock.h"

struct SerialLink;

/// What the loop's wait looks for on the line.
enum class LineWatch {
  none,    ///< nothing
  hang_up, ///< only a hang-up or an error
  input,   ///< its bytes (a hang-up and an error too)
  output,  ///< room to write (a hang-up and an error too)
};

/// What the loop's wait watches besides the deadline.
struct Watch {
  LineWatch line = LineWatch::none;
  int stop_fd = -1;     ///< the stop's pipe, -1: not watched
  int terminal_fd = -1; ///< the transcript's terminal, when it has bytes waiting; -1: none
  Time deadline = Time::max();
};

/// What woke the wait. `error` is an errno of the wait itself (EINTR: look again).
struct Ready {
  bool line_input = false; ///< bytes, a hang-up or an error wait to be read
  bool line_output = false;
  bool line_lost = false; ///< the line reported a hang-up or an error
  bool bad_line = false;  ///< the line's descriptor is no open file
  bool stop = false;
  bool terminal = false;
  /// The process was stopped (SIGSTOP, Ctrl-Z) and went on (SIGCONT) since the line's last
  /// wait: what came meanwhile came at a moment the run did not see.
  bool continued = false;
  int error = 0;
};

/// What a read or a write of the line did: a count of bytes, or the errno that stopped it.
struct Transfer {
  std::size_t bytes = 0;
  int error = 0; ///< 0, EAGAIN when nothing could move now, or why the line failed
};

struct Line {
  Line() = default;
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  virtual ~Line() = default;

  /// Waits until something that `watch` names is ready or its deadline has passed.
  virtual Ready wait(const Watch& watch) = 0;
  /// Reads what waits, without waiting; 0 bytes and no error: the device hung up.
  virtual Transfer read(std::span<char> buffer) = 0;
  /// Writes what the line takes now, without waiting.
  virtual Transfer write(std::string_view bytes) = 0;
  /// Drops what waits in the line's input.
  virtual void flush_input() = 0;
  /// Drops what waits in the line's output: a line that takes nothing must not hold the end.
  virtual void drop_output() = 0;
  /// Changes the line's speed (speed mode auto). False, with `reason`, when it is refused.
  virtual bool set_speed(speed_t speed, std::string& reason) = 0;
};
