#pragma once
// The files a tool takes in before its run (orders, a profile, a backup): read as
// base/read_file.h reads them, with every wait for their bytes (a FIFO with no writer yet,
// standard input that brings nothing) ended by the first SIGINT, SIGTERM or SIGHUP. The call
// then returns ECANCELED, says nothing, and the tool ends by the signal (tool_main()).

#include <cerrno>
#include <cstddef>
#include <string>

#include "base/read_file.h"
#include "run/signals.h"
#include "run/stop_signal.h"

namespace file_input_detail {

// The wait watches a stop pipe of its own, which the handler wakes for as long as it lasts.
template <typename Read> int heeding_signals(const Read& read) {
  StopSignal stop;
  if (stop.error != 0) return stop.error;
  wake_on_signal(stop.write_end);
  // A signal before the pipe was there woke nobody.
  const int error = caught_signal() != 0 ? ECANCELED : read(stop.read_end);
  wake_on_signal(-1);
  return caught_signal() != 0 ? ECANCELED : error;
}

} // namespace file_input_detail

/// read_whole_file(), ended by a stopping signal.
inline int read_file_heeding_signals(const char* path, std::string& text, std::size_t limit) {
  return file_input_detail::heeding_signals(
      [&](int stop_fd) { return read_whole_file(path, text, limit, stop_fd); });
}

/// read_whole_input() of `fd`, ended by a stopping signal.
inline int read_input_heeding_signals(int fd, std::string& text, std::size_t limit) {
  return file_input_detail::heeding_signals(
      [&](int stop_fd) { return read_whole_input(fd, text, limit, stop_fd); });
}
