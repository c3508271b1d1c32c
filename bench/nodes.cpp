#include "bench/nodes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "testkit/module_thread.h"
#include "testkit/run_program.h"

namespace bench {

namespace {

constexpr int sizes[] = {20, 100, 250, 1000};

double median_of(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

rfsim::Settings network_of(int nodes) {
  rfsim::Settings settings;
  settings.bd = 7;
  settings.ap = 1;
  settings.nodes = nodes;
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

// The 115200 bit/s line: ten bit times a byte.
constexpr double byte_ms = 10.0 * 1000.0 / 115200.0;
// The module's default node discovery time, 0x19 x 100 ms.
constexpr double nt_ms = 2500;

// The least time the exchange can take: the discovery's NT, then the bytes of the reads each
// way, whichever direction carries more.
double network_floor_ms(const test::ModuleThread& module) {
  module.get().settle();
  std::size_t received = 0;
  for (const rfsim::Chunk& chunk : module.get().received())
    received += chunk.bytes.size();
  return nt_ms + byte_ms * static_cast<double>(std::max(received, module.get().sent()));
}

NetworkSample measure_network(const std::vector<std::string>& argv, int nodes,
                              const std::string& expect) {
  NetworkSample sample;
  const test::ModuleThread module(network_of(nodes));
  if (!module.ok()) return sample;
  test::RunOptions options;
  options.limit = std::chrono::seconds(300);
  const test::RunResult run = test::run_program(test::with_port(argv, module.port()), options);
  sample.wall_ms = run.seconds * 1000;
  sample.cpu_ms = run.cpu_seconds * 1000;
  sample.rss_mib = static_cast<double>(run.max_rss_kib) / 1024;
  sample.ok = run.status == 0 && count_of(run.out, expect) == static_cast<std::size_t>(nodes);
  sample.floor_ms = network_floor_ms(module);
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

bool print_program(const char* name, const std::vector<std::string>& argv, int runs) {
  std::printf("\n%s at 115200 bit/s against its floor (the discovery's NT, then the reads' "
              "bytes each way, whichever carries more), medians of %d runs at each size:\n\n"
              "| nodes | wall (ms) | floor (ms) | wall / floor | target | CPU (ms) | peak RSS "
              "(MiB), median / worst | lost frames | failed runs |\n"
              "|---|---|---|---|---|---|---|---|---|\n",
              name, runs);
  bool failed = false;
  for (const int nodes : sizes) {
    std::vector<NetworkSample> samples;
    for (int round = 0; round < runs; ++round)
      samples.push_back(measure_network(argv, nodes, "\"ni\":\"NODE"));
    const SizeSummary s = summarize(nodes, samples);
    const double ratio = s.wall_ms / s.floor_ms;
    const bool timed = nodes >= 100;
    const bool met = !timed || ratio <= factor_at(nodes);
    const bool memory = nodes < 1000 || s.worst_rss_mib < 4;
    char target[64] = "none";
    if (timed) {
      std::snprintf(target, sizeof target, "%.2f x floor, %s", factor_at(nodes), verdict_of(met));
    }
    char rss[64];
    std::snprintf(rss, sizeof rss, "%.2f / %.2f%s", s.rss_mib, s.worst_rss_mib,
                  nodes == 1000 ? (memory ? ", under 4 MiB: met" : ", under 4 MiB: missed") : "");
    std::printf("| %d | %.1f | %.1f | %.3f | %s | %.1f | %s | %zu | %d |\n", nodes, s.wall_ms,
                s.floor_ms, ratio, target, s.cpu_ms, rss, s.lost, s.failed);
    std::fflush(stdout);
    failed = failed || s.failed > 0 || s.lost > 0 || !met || !memory;
  }
  return failed;
}

} // namespace

bool print_many_nodes(const char* rfquery, const char* rfnet, int runs) {
  bool failed = print_program("rfquery --remote all --json",
                              {rfquery, "--remote", "all", "--json", "{port}", "7"}, runs);
  if (rfnet != nullptr)
    failed = print_program("rfnet check", {rfnet, "check", "{port}", "7"}, runs) || failed;
  constexpr int nodes = 100;
  std::vector<NetworkSample> all;
  std::vector<double> singles;
  int single_failures = 0;
  for (int round = 0; round < 3; ++round) {
    all.push_back(measure_network({rfquery, "--remote", "all", "--json", "{port}", "7"}, nodes,
                                  "\"ni\":\"NODE"));
    singles.push_back(node_by_node_ms(rfquery, nodes, single_failures));
  }
  const SizeSummary s = summarize(nodes, all);
  std::printf("\nThe same %d nodes node by node, as a host library reads them (its checkout is "
              "not here: %d single rfquery --remote ADDR runs one after another stand in), "
              "medians of 3:\n\n| run | wall (ms) | against one --remote all run |\n"
              "|---|---|---|\n| rfquery --remote all --json | %.1f | 1.00 |\n"
              "| %d x rfquery --remote ADDR | %.1f | %.2f |\n",
              nodes, nodes, s.wall_ms, nodes, median_of(singles), median_of(singles) / s.wall_ms);
  return failed || s.failed > 0 || single_failures > 0;
}

} // namespace bench
