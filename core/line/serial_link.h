#pragma once
// The open serial line: its device, speed, descriptor and settings in one value, and how it
// is opened, set up, and put back as it was found.

#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

/// The line of a run. main fills `path` and `speed`; open_serial_link() the rest. When it goes,
/// the settings found go back and the device is closed.
/// What the line carries toward the tool.
enum class LineKind {
  text,   ///< command mode: a CR comes in as a LF
  binary, ///< API mode: frames, so the input path changes no byte
};

struct SerialLink {
  SerialLink() = default;
  ~SerialLink();
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

  const char* path = "";    ///< the device, empty until a port is chosen
  speed_t speed = B19200;   ///< the line speed's constant
  int port_fd = -1;         ///< the open device, non-blocking
  termios line_settings{};  ///< the run's: as found, changed by set_line_options()
  termios found_settings{}; ///< as the device had them at open; put back at the end
  LineKind kind = LineKind::text;
  /// The settings found have yet to go back.
  std::atomic<bool> restore_pending{false};
  /// The run set the driver's ASYNC_LOW_LATENCY, which it clears again with the settings.
  bool low_latency_set = false;
  /// --lock-wait: how long, in seconds, to wait for another program to free the port.
  long lock_wait_s = 0;
};

/// Changes `settings` to the line this system speaks: 8-N-1 at `line_speed`, raw, one byte at
/// a time, no flow control, CR in as LF; for LineKind::binary (API mode), no input
/// translation at all.
void set_line_options(termios& settings, speed_t line_speed, LineKind kind);
/// Opens `link.path` and sets up the line, and asks the driver for low latency (a USB
/// adapter then hands each byte over at once, not after its latency timer); a driver that does
/// not take it, such as a pseudo-terminal's, is left as it is. False, with `error` set to the lines
/// that say why (each ending in a line end), when it cannot; the device is then closed and as it
/// was.
bool open_serial_link(SerialLink& link, std::string& error);
/// Changes the line to `speed` (speed mode auto). False, with `reason` set, when the device
/// does not take it.
bool set_line_speed(SerialLink& link, speed_t speed, std::string& reason);
/// Puts back the settings that open_serial_link() found, once: later calls do nothing. It
/// first lets the device send what is queued, for at most the queue's time on the line plus
/// 2 s, and drops the rest; then clears the driver's low latency flag if the run set it.
/// Prints nothing.
void restore_serial_link(SerialLink& link);
/// The time `bytes` take on the line at `speed`: ten bits each (8-N-1).
std::chrono::milliseconds line_time(std::size_t bytes, speed_t speed);
