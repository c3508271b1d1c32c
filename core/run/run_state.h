#pragma once
// A run: everything one run of a tool changes, owned in one value. Every step of the run works
// on it; a second run in the same process is a second value. Only what a signal handler must
// reach stays process-wide (signals.h).

#include <unistd.h>

#include "api/api_state.h"
#include "command_mode/command_mode_state.h"
#include "line/serial_link.h"
#include "run/answers.h"
#include "run/line_writer.h"
#include "run/outcome.h"
#include "run/pause.h"
#include "run/protocol.h"
#include "run/reader.h"
#include "run/run_options.h"
#include "run/stop_signal.h"
#include "run/transcript.h"

struct Run {
  Run(SerialLink& line, const RunOptions& run_options, int transcript_fd = STDERR_FILENO)
      : link(line), options(run_options), protocol(*run_options.protocol),
        transcript(transcript_fd), api{make_frame_reader(protocol.escaped ? ApiMode::escaped
                                                                          : ApiMode::plain)} {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  SerialLink& link;
  const RunOptions& options;
  const Protocol& protocol;
  StopSignal stop;
  Outcome outcome;
  AnswerChannel answers;
  Transcript transcript;
  WriteClock writes;
  PauseTimer timer;
  ReaderThread reader;
  CommandModeState command_mode;
  ApiModeState api;
};
