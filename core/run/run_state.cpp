/*
 * Sets up a run on a serial link, either with a clock and a line of its own or with ones the
 * caller lends. Both ways choose the pacing from the options, have the protocol make its session
 * state and start the time marks at the same instant.
 */
#include "run/run_state.h"

#include "run/port_line.h"

namespace {

const Pacing& pacing_of(const RunOptions& options) {
  return options.wait_for_answers ? answer_driven : fixed_delays;
}

} // namespace

Run::Run(SerialLink& serial, const RunOptions& run_options, int transcript_fd)
    : own_clock(std::make_unique<SystemClock>()), own_line(std::make_unique<PortLine>(serial)),
      link(serial), options(run_options), protocol(*run_options.protocol),
      pacing(pacing_of(run_options)), clock(*own_clock), line(*own_line), transcript(transcript_fd),
      session(protocol.make_state(protocol)) {
  writes.last_write = input.last_byte = input.quiet_since = clock.now();
}

// Both owning pointers stay null here, so the lent clock and line must outlive the run.
Run::Run(SerialLink& serial, const RunOptions& run_options, Clock& run_clock, Line& run_line,
         int transcript_fd)
    : link(serial), options(run_options), protocol(*run_options.protocol),
      pacing(pacing_of(run_options)), clock(run_clock), line(run_line), transcript(transcript_fd),
      session(protocol.make_state(protocol)) {
  writes.last_write = input.last_byte = input.quiet_since = clock.now();
}

Run::~Run() = default;
