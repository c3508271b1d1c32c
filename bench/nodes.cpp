#include "bench/nodes.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "testkit/module_thread.h"
#include "testkit/run_program.h"

namespace bench {

namespace {

constexpr int sizes[] = {20, 100, 250, 1000};
// rfsend, for the discovery alone; set by print_many_nodes().
const char* RFSEND = "rfsend";

double median_of(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// How the line's flow is controlled: not at all (a pseudo-terminal has no CTS: the module's
// 202-byte receive buffer drops what overflows it), or by a CTS that the host obeys.
enum class Flow { none, rtscts };

rfsim::Settings network_of(int nodes, Flow flow = Flow::none) {
  rfsim::Settings settings;
  settings.bd = 7;
  settings.ap = 1;
  settings.nodes = nodes;
  if (flow == Flow::rtscts) settings.receive_buffer = 0;
  return settings;
}

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

// One run over the whole network and what the module saw of it.
struct NetworkSample {
  bool ok = false;
  double wall_ms = 0;
  double cpu_ms = 0;
  double rss_mib = 0;
  double floor_ms = 0;
  std::size_t lost = 0;
};

constexpr const char* time_program = "/usr/bin/time";

// The module's node discovery time: its default, 0x19 x 100 ms; for a thousand nodes 0x50
// (8 s), since their records do not fit 2.5 s on one channel: the module drops those that
// come later.
double nt_ms_at(int nodes) { return nodes >= 1000 ? 8000 : 2500; }

// What the module used from `before` to `now`.
rfsim::Usage used_since(const rfsim::Usage& before, const rfsim::Usage& now) {
  rfsim::Usage used = now;
  used.host_time -= before.host_time;
  used.module_time -= before.module_time;
  used.air_time -= before.air_time;
  used.channel_time -= before.channel_time;
  used.losses -= before.losses;
  return used;
}

// Sets the module's NT for `nodes` before the runs that are measured.
void set_discovery_time(const test::ModuleThread& module, int nodes) {
  if (nodes >= 1000) test::run_program({RFSEND, "--api", module.port(), "7", "atnt50"});
}

double ms_of(std::chrono::nanoseconds time) {
  return std::chrono::duration<double, std::milli>(time).count();
}

// What the discovery alone uses of the line and the air, at each size: its records cross
// within NT. The emulator's draws are seeded, so each run's discovery is the same.
rfsim::Usage discovery_usage(int nodes) {
  const test::ModuleThread module(network_of(nodes));
  set_discovery_time(module, nodes);
  module.get().settle();
  const rfsim::Usage before = module.get().usage();
  test::run_program({RFSEND, "--api", module.port(), "7", "atnd"});
  module.get().settle();
  return used_since(before, module.get().usage());
}

// The least time the run can take, as the emulator counts it: the discovery's NT, then the
// reads' bytes from the host, their answers' bytes to it, or the channel's time for their
// frames (each with its acknowledgement, clear-channel check and turnaround), whichever is
// longest.
double network_floor_ms(const rfsim::Usage& run, const rfsim::Usage& discovery, int nodes) {
  const auto less = [](std::chrono::nanoseconds all, std::chrono::nanoseconds part) {
    return ms_of(all > part ? all - part : std::chrono::nanoseconds(0));
  };
  return nt_ms_at(nodes) + std::max({less(run.host_time, discovery.host_time),
                                     less(run.module_time, discovery.module_time),
                                     less(run.channel_time, discovery.channel_time)});
}

// What a run over the whole network prints on standard output when it is right: `expect`,
// once for each node or once in all.
struct Expected {
  std::string expect;
  bool per_node;
};

const Expected every_node_read{"\"ni\":\"NODE", true};

NetworkSample measure_network(const std::vector<std::string>& argv, int nodes,
                              const Expected& expected, Flow flow, const rfsim::Usage& discovery) {
  NetworkSample sample;
  const test::ModuleThread module(network_of(nodes, flow));
  if (!module.ok()) return sample;
  set_discovery_time(module, nodes);
  module.get().settle();
  const rfsim::Usage before = module.get().usage();
  test::RunOptions options;
  options.limit = std::chrono::seconds(300);
  // A child forked from this process, which plays a thousand nodes, starts with its size:
  // its peak RSS would count this process's pages. time(1), small, forks the program instead
  // and says what the program's own peak was.
  std::vector<std::string> timed = test::with_port(argv, module.port());
  const bool time_there = access(time_program, X_OK) == 0;
  if (time_there) timed.insert(timed.begin(), {time_program, "-f", "peak rss %M KiB"});
  const test::RunResult run = test::run_program(timed, options);
  sample.wall_ms = run.seconds * 1000;
  sample.cpu_ms = run.cpu_seconds * 1000;
  sample.rss_mib = static_cast<double>(run.max_rss_kib) / 1024;
  if (const std::size_t at = run.err.rfind("peak rss "); time_there && at != std::string::npos)
    sample.rss_mib = std::strtod(run.err.c_str() + at + 9, nullptr) / 1024;
  const std::size_t times = expected.per_node ? static_cast<std::size_t>(nodes) : 1;
  sample.ok = run.status == 0 && count_of(run.out, expected.expect) == times;
  module.get().settle();
  const rfsim::Usage usage = used_since(before, module.get().usage());
  sample.floor_ms = network_floor_ms(usage, discovery, nodes);
  sample.lost = usage.losses;
  return sample;
}

struct SizeSummary {
  int nodes;
  double wall_ms, floor_ms, cpu_ms, rss_mib, worst_rss_mib;
  int failed;
  std::size_t lost;
};

SizeSummary summarize(int nodes, const std::vector<NetworkSample>& samples) {
  SizeSummary summary{nodes, 0, 0, 0, 0, 0, 0, 0};
  std::vector<double> wall, floor, cpu, rss;
  for (const NetworkSample& sample : samples) {
    wall.push_back(sample.wall_ms);
    floor.push_back(sample.floor_ms);
    cpu.push_back(sample.cpu_ms);
    rss.push_back(sample.rss_mib);
    summary.worst_rss_mib = std::max(summary.worst_rss_mib, sample.rss_mib);
    summary.failed += sample.ok ? 0 : 1;
    summary.lost += sample.lost;
  }
  summary.wall_ms = median_of(wall);
  summary.floor_ms = median_of(floor);
  summary.cpu_ms = median_of(cpu);
  summary.rss_mib = median_of(rss);
  return summary;
}

// The target against the floor: 1.10 x up to 250 nodes, 1.2 x at 1,000; none at 20, where the
// discovery's time is nearly all of it.
double factor_at(int nodes) { return nodes >= 1000 ? 1.2 : 1.10; }

const char* verdict_of(bool met) { return met ? "met" : "missed"; }

// N single runs, one node each, one after another: how a host library that goes node by node
// reads the same network. Its wall time in ms; `failed` counts the runs that did not end with 0.
double node_by_node_ms(const char* rfquery, int nodes, int& failed) {
  const test::ModuleThread module(network_of(nodes));
  const auto started = std::chrono::steady_clock::now();
  for (int node = 1; node <= nodes; ++node) {
    char address[24];
    std::snprintf(address, sizeof address, "0013A20040B%05X", static_cast<unsigned>(node));
    if (test::run_program({rfquery, "--remote", address, module.port(), "7"}).status != 0) ++failed;
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
      .count();
}

// A row of the table for `runs` runs at `nodes` nodes; true when one failed, lost a frame or
// missed a target.
bool print_size(const std::vector<std::string>& argv, const Expected& expected, int nodes, int runs,
                Flow flow, const rfsim::Usage& discovery) {
  std::vector<NetworkSample> samples;
  for (int round = 0; round < runs; ++round)
    samples.push_back(measure_network(argv, nodes, expected, flow, discovery));
  const SizeSummary s = summarize(nodes, samples);
  const double ratio = s.wall_ms / s.floor_ms;
  const bool timed = nodes >= 100;
  const bool met = !timed || ratio <= factor_at(nodes);
  const bool memory = nodes < 1000 || s.worst_rss_mib < 4;
  char target[64] = "none";
  if (timed)
    std::snprintf(target, sizeof target, "%.2f x floor, %s", factor_at(nodes), verdict_of(met));
  char rss[64];
  std::snprintf(rss, sizeof rss, "%.2f / %.2f%s", s.rss_mib, s.worst_rss_mib,
                nodes == 1000 ? (memory ? ", under 4 MiB: met" : ", under 4 MiB: missed") : "");
  std::printf("| %d | %d | %.1f | %.1f | %.3f | %s | %.1f | %s | %zu | %d |\n", nodes, runs,
              s.wall_ms, s.floor_ms, ratio, target, s.cpu_ms, rss, s.lost, s.failed);
  std::fflush(stdout);
  return s.failed > 0 || s.lost > 0 || !met || !memory;
}

// Where rfnet check finds the backup it compares with: "{backup}" in a command line.
constexpr const char* backup_place = "{backup}";

// A backup of the network of `nodes` nodes in `folder`, by `rfnet backup`; false when it failed.
bool back_up(const char* rfnet, int nodes, const std::string& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const test::ModuleThread module(network_of(nodes));
  set_discovery_time(module, nodes);
  test::RunOptions options;
  options.limit = std::chrono::seconds(300);
  return test::run_program({rfnet, "-q", "backup", module.port(), "7", folder}, options).status ==
         0;
}

bool print_program(const char* name, std::vector<std::string> argv, const Expected& expected,
                   int runs, Flow flow, const std::vector<rfsim::Usage>& discoveries,
                   const char* rfnet = nullptr) {
  std::printf("\n%s at 115200 bit/s, %s, against its floor (the discovery's NT (8 s at 1,000 "
              "nodes, whose records do not fit the default 2.5 s), then the reads' "
              "bytes each way or the channel's time for their frames (each with its "
              "acknowledgement, clear-channel check and turnaround), whichever is longest, as "
              "rfsim counts them), medians at each size:\n\n"
              "| nodes | runs | wall (ms) | floor (ms) | wall / floor | target | CPU (ms) | peak "
              "RSS (MiB), median / worst | lost frames | failed runs |\n"
              "|---|---|---|---|---|---|---|---|---|---|\n",
              name,
              flow == Flow::none ? "CTS off (the module's 202-byte receive buffer)"
                                 : "--flow rtscts (a CTS the host obeys: no buffer limit, up to 32 "
                                   "frames in flight)");
  bool failed = false;
  const std::string folder =
      std::filesystem::temp_directory_path() / ("rfbench-network-" + std::to_string(getpid()));
  const auto backup = std::find(argv.begin(), argv.end(), backup_place);
  if (backup != argv.end()) *backup = folder;
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    if (backup != argv.end() && !back_up(rfnet, sizes[i], folder)) {
      std::printf("| %d | | | | | | | | | the backup failed |\n", sizes[i]);
      failed = true;
      continue;
    }
    // A thousand nodes take a minute a run: fewer of them.
    const int count = sizes[i] >= 1000 ? std::min(runs, 3) : runs;
    row_starts(std::string(name) + ", " + std::to_string(sizes[i]) + " nodes");
    failed = print_size(argv, expected, sizes[i], count, flow, discoveries[i]) || failed;
  }
  std::filesystem::remove_all(folder);
  return failed;
}

} // namespace

bool print_many_nodes(const char* rfquery, const char* rfsend, const char* rfnet, int runs) {
  RFSEND = rfsend;
  std::vector<rfsim::Usage> discoveries;
  for (const int nodes : sizes)
    discoveries.push_back(discovery_usage(nodes));
  const std::vector<std::string> all = {rfquery, "--remote", "all", "--json", "{port}", "7"};
  bool failed = print_program("rfquery --remote all --json", all, every_node_read, runs, Flow::none,
                              discoveries);
  std::vector<std::string> paced = all;
  paced.insert(paced.begin() + 1, {"--flow", "rtscts"});
  failed = print_program("rfquery --flow rtscts --remote all --json", paced, every_node_read, 2,
                         Flow::rtscts, discoveries) ||
           failed;
  if (rfnet != nullptr) {
    // Against a backup of the same network, taken before: nothing differs.
    const Expected alike{"{\"differs\":{},\"missing\":[],\"new\":[]}", false};
    failed = print_program("rfnet check --json DIR",
                           {rfnet, "check", "--json", "{port}", "7", backup_place}, alike, runs,
                           Flow::none, discoveries, rfnet) ||
             failed;
  }
  constexpr int nodes = 100;
  std::vector<NetworkSample> at_once;
  std::vector<double> singles;
  int single_failures = 0;
  row_starts("rfquery --remote all against node by node, " + std::to_string(nodes) + " nodes");
  for (int round = 0; round < 3; ++round) {
    at_once.push_back(measure_network(all, nodes, every_node_read, Flow::none, discoveries[1]));
    singles.push_back(node_by_node_ms(rfquery, nodes, single_failures));
  }
  const SizeSummary s = summarize(nodes, at_once);
  std::printf("\nThe same %d nodes node by node, as a host library reads them (its checkout is "
              "not here: %d single rfquery --remote ADDR runs one after another stand in), "
              "medians of 3:\n\n| run | wall (ms) | against one --remote all run |\n"
              "|---|---|---|\n| rfquery --remote all --json | %.1f | 1.00 |\n"
              "| %d x rfquery --remote ADDR | %.1f | %.2f |\n",
              nodes, nodes, s.wall_ms, nodes, median_of(singles), median_of(singles) / s.wall_ms);
  return failed || s.failed > 0 || single_failures > 0;
}

} // namespace bench
