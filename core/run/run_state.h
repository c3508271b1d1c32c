#pragma once
// A run: everything one run of a tool changes, owned in one value and changed only by its own
// loop (run_loop.h). Every step of the run works on it; a second run in the same process is a
// second value. Only what a signal handler must reach stays process-wide (signals.h).

#include <unistd.h>

#include <memory>

#include "line/serial_link.h"
#include "run/answers.h"
#include "run/clock.h"
#include "run/line.h"
#include "run/line_writer.h"
#include "run/outcome.h"
#include "run/pacing.h"
#include "run/protocol.h"
#include "run/run_loop.h"
#include "run/run_options.h"
#include "run/stop_signal.h"
#include "run/transcript.h"

struct Run {
  /// A run on the serial port `serial`, on the monotonic clock.
  Run(SerialLink& serial, const RunOptions& run_options, int transcript_fd = STDERR_FILENO);
  /// A run on `run_line`, whose time is `run_clock`'s: a test's module in memory.
  Run(SerialLink& serial, const RunOptions& run_options, Clock& run_clock, Line& run_line,
      int transcript_fd);
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  ~Run();

  std::unique_ptr<Clock> own_clock; ///< the real ones, when the run was given none
  std::unique_ptr<Line> own_line;
  SerialLink& link;
  const RunOptions& options;
  const Protocol& protocol;
  const Pacing& pacing;
  Clock& clock;
  Line& line;
  StopSignal stop;
  Outcome outcome;
  AnswerChannel answers;
  Transcript transcript;
  WriteClock writes;
  LineInput input;
  /// The protocol's own: command mode's or API mode's, made by the protocol.
  std::unique_ptr<SessionState> session;
};
