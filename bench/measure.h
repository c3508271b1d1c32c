#pragma once
// One measured run of a program against an emulated module, and what the module saw.

#include <string>
#include <vector>

#include "rfsim/pty_module.h"

namespace bench {

/// A program under test: its name in the tables and its command line, "{port}" standing for
/// the emulated module's port.
struct Program {
  std::string name;
  std::vector<std::string> argv;
  rfsim::Settings module;        ///< how its module behaves
  bool fixed_delays = true;      ///< paced by the 2 s and 50 ms delays (not by the answers)
  std::string expect = "atpl:4"; ///< what the transcript of a good run shows
};

struct Sample {
  bool ok = false;               ///< it ended with status 0 and showed the module's last answer
  double wall_s = 0;             ///< from start to exit
  double cpu_ms = 0;             ///< user + system, its whole process tree
  double rss_mib = 0;            ///< peak resident set
  double wakeups = 0;            ///< voluntary context switches: each wait that woke
  double guard_ms = 0;           ///< from "+++" to the first line, on the module's side
  std::vector<double> pacing_ms; ///< between the starts of the following lines
  double floor_ms = 0; ///< the least time the line and the module need for what was exchanged
};

/// The least time a run can take for what went over the line: the module's guard time when
/// "+++" was sent, its node discovery time when ATND was, every byte both ways at 10 bit times,
/// the module's answer delay for each command, and behind a USB adapter its latency timer for
/// each answer.
double line_floor_ms(const rfsim::Settings& module, const std::string& received, std::size_t sent);

/// Says on standard error that the row `what` of a table starts now, and how long the benchmark
/// has run: a whole benchmark takes many minutes, and the tables go to standard output only
/// once each is complete.
void row_starts(const std::string& what);

/// Runs `program` once against a fresh emulated module.
Sample measure(const Program& program);

/// Runs `count` copies of `program` at once, each against a module of its own. Returns the
/// wall time until the last ended, and their CPU time added up, in `wall_s` and `cpu_ms`.
Sample measure_at_once(const Program& program, int count);

/// The arrival time of the start of each line: "+++", then each line ended by LF.
std::vector<rfsim::Time> line_starts(const std::vector<rfsim::Chunk>& chunks);

} // namespace bench
