#pragma once
// One run of the tools' core against rfsim's module, in memory on a simulated clock: what a
// tool's main does between opening the line and its exit, deterministic and in microseconds.

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "rfsim/module.h"
#include "run/run_state.h"
#include "run/signals.h"
#include "testkit/sim_line.h"
#include "tool/run.h"

namespace test {

/// Where the simulated clock starts: the module has been powered up for a while.
inline const Time sim_start = Time{} + std::chrono::hours(1);

/// The in-memory transcript of a simulated run.
class MemoryTranscript {
public:
  MemoryTranscript() : fd_(memfd_create("transcript", MFD_CLOEXEC)) {}
  ~MemoryTranscript() { close(fd_); }
  MemoryTranscript(const MemoryTranscript&) = delete;
  MemoryTranscript& operator=(const MemoryTranscript&) = delete;
  int fd() const { return fd_; }
  std::string text() const {
    std::string text(static_cast<std::size_t>(lseek(fd_, 0, SEEK_END)), '\0');
    if (pread(fd_, text.data(), text.size(), 0) < 0) text.clear();
    return text;
  }

private:
  int fd_;
};

/// A module, its line and a run on them. Make one per run; `module` may be looked at after it.
struct SimRun {
  explicit SimRun(const rfsim::Settings& settings, const RunOptions& run_options,
                  speed_t speed = B9600)
      : module(settings), clock(sim_start), options(run_options) {
    link.path = "/dev/ttySIM";
    link.speed = speed;
    link.binary = options.protocol->binary_input;
    line = std::make_unique<SimLine>(module, clock, link);
    run = std::make_unique<::Run>(link, options, clock, *line, transcript.fd());
  }

  /// Runs `lines` as run_tool() does.
  RunResult lines(std::vector<ToolLine> tool_lines, AtcnEcho atcn = AtcnEcho::hidden,
                  const FollowUp& follow_up = {}) {
    return run_lines(*run, std::move(tool_lines), atcn, follow_up);
  }
  /// A stop, as a signal's, at `ms` after the start.
  void stop_at_ms(long ms) {
    line->at(sim_start + std::chrono::milliseconds(ms), [this] { wake(run->stop.write_end); });
  }
  /// Milliseconds from the start to now on the run's clock.
  double elapsed_ms() const {
    return std::chrono::duration<double, std::milli>(clock.now() - sim_start).count();
  }
  /// When the run wrote the first chunk that holds `bytes`, in ms from the start; -1: never.
  double written_at_ms(const std::string& bytes) const {
    for (const rfsim::Chunk& chunk : line->chunks())
      if (chunk.bytes.find(bytes) != std::string::npos)
        return std::chrono::duration<double, std::milli>(chunk.at - sim_start).count();
    return -1;
  }

  rfsim::Module module;
  SimClock clock;
  RunOptions options;
  SerialLink link;
  MemoryTranscript transcript;
  std::unique_ptr<SimLine> line;
  std::unique_ptr<::Run> run;
};

} // namespace test
