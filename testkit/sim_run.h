#pragma once
// One run of the tools' core against rfsim's module, in memory on a simulated clock: what a
// tool's main does between opening the line and its exit, deterministic and in microseconds.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "rfsim/module.h"
#include "run/run_state.h"
#include "run/signals.h"
#include "testkit/memory_transcript.h"
#include "testkit/sim_line.h"
#include "tool/run.h"

namespace test {

/// Where the simulated clock starts: the module has been powered up for a while.
inline const Time sim_start = Time{} + std::chrono::hours(1);

/// How the simulated line starts.
struct SimSetup {
  speed_t speed = B9600;
  /// How long the module has been powered up when the run starts: its radio traffic, every
  /// remote_every from its power-up, comes that much sooner.
  std::chrono::milliseconds powered_for{0};
  /// Where the transcript goes; -1: to memory, for `transcript`.
  int transcript_fd = -1;
};

/// The module and the simulated clock, which may outlive a run: runs one after another.
struct SimWorld {
  SimWorld(const rfsim::Settings& settings, std::chrono::milliseconds powered_for)
      : module(settings), clock(sim_start) {
    module.start(sim_start - powered_for);
  }
  rfsim::Module module;
  SimClock clock;
};

/// A run on a module of its own, or on a world that runs before and after it ran on. Make one
/// per run; `module` may be looked at after it.
struct SimRun {
  SimRun(const rfsim::Settings& settings, const RunOptions& run_options, const SimSetup& setup = {})
      : own_world(std::make_unique<SimWorld>(settings, setup.powered_for)), world(*own_world),
        module(world.module), clock(world.clock), options(run_options) {
    open(setup.speed, setup.transcript_fd);
  }
  SimRun(SimWorld& shared, const RunOptions& run_options, speed_t speed = B9600)
      : world(shared), module(world.module), clock(world.clock), options(run_options) {
    open(speed, -1);
  }

  /// Runs `lines` as run_tool() does.
  RunResult lines(std::vector<ToolLine> tool_lines, AtcnEcho atcn = AtcnEcho::hidden,
                  const FollowUp& follow_up = {}) {
    return run_lines(*run, std::move(tool_lines), atcn, follow_up);
  }
  /// A stop, as a signal's, at `ms` after the start of the run.
  void stop_at_ms(long ms) {
    line->at(started + std::chrono::milliseconds(ms), [this] { wake(run->stop.write_end); });
  }
  /// Milliseconds from the start of the run to now on the run's clock.
  double elapsed_ms() const { return ms_since_start(clock.now()); }
  /// When the run wrote the first chunk that holds `bytes`, in ms from its start; -1: never.
  double written_at_ms(const std::string& bytes) const {
    for (const rfsim::Chunk& chunk : line->chunks())
      if (chunk.bytes.find(bytes) != std::string::npos) return ms_since_start(chunk.at);
    return -1;
  }
  double ms_since_start(Time at) const {
    return std::chrono::duration<double, std::milli>(at - started).count();
  }

  std::unique_ptr<SimWorld> own_world;
  SimWorld& world;
  rfsim::Module& module;
  SimClock& clock;
  Time started{};
  RunOptions options;
  SerialLink link;
  MemoryTranscript transcript;
  std::unique_ptr<SimLine> line;
  std::unique_ptr<::Run> run;

private:
  void open(speed_t speed, int transcript_fd) {
    started = clock.now();
    link.path = "/dev/ttySIM";
    link.speed = speed;
    link.kind = options.protocol->binary_input ? LineKind::binary : LineKind::text;
    line = std::make_unique<SimLine>(module, clock, link);
    run = std::make_unique<::Run>(link, options, clock, *line,
                                  transcript_fd >= 0 ? transcript_fd : transcript.fd());
  }
};

} // namespace test
