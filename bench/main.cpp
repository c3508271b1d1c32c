// rfbench: rfquery and two peers that do the same job, measured side by side in one run
// against the same emulated module. Prints Markdown tables and the ratios against rfquery.
// Then the answer-driven and API-mode runs against the floor that the line and the module set.
// Then rfquery --api against a bare one-thread API client (rfbare) on the same emulated module.
// Usage: rfbench RFQUERY SHELL_PEER PYTHON_PEER RFSEND RUNS RFCONFIG RFBARE RFNET

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <string>

#include "bench/faults.h"
#include "bench/measure.h"
#include "bench/nodes.h"
#include "bench/rfnet_runs.h"
#include "testkit/module_thread.h"
#include "testkit/run_program.h"

namespace {

using bench::Program;
using bench::Sample;

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Deviation {
  double mean = 0;
  double worst = 0;
};

Deviation deviation(const std::vector<double>& values, double target) {
  Deviation result;
  for (const double value : values) {
    const double off = std::abs(value - target);
    result.mean += off / static_cast<double>(values.size());
    result.worst = std::max(result.worst, off);
  }
  return result;
}

struct Summary {
  std::string name;
  bool fixed_delays;
  int failed = 0;
  double wall_s, cpu_ms, rss_mib, wakeups;
  Deviation guard, pacing;
};

Summary summarize(const Program& program, const std::vector<Sample>& samples) {
  Summary summary{program.name, program.fixed_delays, 0, 0, 0, 0, 0, {}, {}};
  std::vector<double> wall, cpu, rss, wakeups, guard, pacing;
  for (const Sample& sample : samples) {
    if (!sample.ok) ++summary.failed;
    wall.push_back(sample.wall_s);
    cpu.push_back(sample.cpu_ms);
    rss.push_back(sample.rss_mib);
    wakeups.push_back(sample.wakeups);
    guard.push_back(sample.guard_ms);
    pacing.insert(pacing.end(), sample.pacing_ms.begin(), sample.pacing_ms.end());
  }
  summary.wall_s = median(wall);
  summary.cpu_ms = median(cpu);
  summary.rss_mib = median(rss);
  summary.wakeups = median(wakeups);
  summary.guard = deviation(guard, 2000);
  summary.pacing = deviation(pacing, 50);
  return summary;
}

std::string machine() {
  std::string model = "unknown processor";
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  utsname system{};
  uname(&system);
  return model + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores, Linux " +
         system.release;
}

const char* verdict(bool met) { return met ? "met" : "missed"; }

// A run paced by the module's answers, and its target against the line's floor.
struct FloorRun {
  Program program;
  double factor; ///< the target: at most factor x floor + extra_ms
  double extra_ms;
  double cap_ms; ///< and, when not 0, under this
};

rfsim::Settings module_at(int bd, int ap = 0, int nodes = 0, int adapter_ms = 0) {
  rfsim::Settings settings;
  settings.bd = bd;
  settings.ap = ap;
  settings.nodes = nodes;
  settings.adapter_latency = std::chrono::milliseconds(adapter_ms);
  return settings;
}

// The runs whose time the line itself sets, side by side; true when one failed.
bool print_floors(const char* rfquery, const char* rfsend, int runs, double* remote_floor_ms) {
  const std::vector<FloorRun> floor_runs = {
      {{"rfquery --wait, 9600 bit/s", {rfquery, "--wait", "{port}", "3"}, module_at(3), false},
       1.05,
       0,
       0},
      {{"rfquery --wait, 1200 bit/s", {rfquery, "--wait", "{port}", "0"}, module_at(0), false},
       1.05,
       0,
       0},
      {{"rfsend --wait atnd, 5 nodes",
        {rfsend, "--wait", "{port}", "3", "atnd"},
        module_at(3, 0, 5),
        false,
        "NODE4"},
       1.05,
       0,
       0},
      {{"rfquery --api, 115200 bit/s", {rfquery, "--api", "{port}", "7"}, module_at(7, 1), false},
       1.10,
       5,
       40},
      {{"rfquery --api, 9600 bit/s", {rfquery, "--api", "{port}", "3"}, module_at(3, 1), false},
       1.10,
       5,
       0},
      // Behind a USB adapter whose driver keeps its latency timer: each answer waits for it.
      {{"rfquery --api, 115200 bit/s, adapter 16 ms",
        {rfquery, "--api", "{port}", "7"},
        module_at(7, 1, 0, 16),
        false},
       1.10,
       5,
       0},
      {{"rfquery --api, 115200 bit/s, adapter 1 ms",
        {rfquery, "--api", "{port}", "7"},
        module_at(7, 1, 0, 1),
        false},
       1.10,
       5,
       0},
      // A whole configuration, every settable parameter and the identity, in one session.
      {{"rfquery --save -, API mode, 115200 bit/s",
        {rfquery, "--api", "--save", "-", "{port}", "7"},
        module_at(7, 1),
        false},
       1.10,
       5,
       0},
      {{"rfquery --save -, command mode, 9600 bit/s",
        {rfquery, "--save", "-", "{port}", "3"},
        module_at(3),
        false},
       1.10,
       5,
       0},
      // A remote module's nine reads over the air, one after another.
      {{"rfquery --remote NODE1, 115200 bit/s",
        {rfquery, "--remote", "0013A20040B00001", "{port}", "7"},
        module_at(7, 1, 1),
        false},
       1.10,
       5,
       0},
  };
  std::printf("\nRuns paced by the answers, against their floor: the guard time where \"+++\" is "
              "sent, the node discovery time for atnd, every byte both ways at 10 bit times, "
              "the module's answer delay for each command, and behind an adapter its latency "
              "timer for each answer (wire time on; medians of %d runs, process start "
              "included):\n\n| program | wall (ms) | floor (ms) | wall / floor | "
              "target | failed runs |\n|---|---|---|---|---|---|\n",
              runs);
  bool failed = false;
  for (const FloorRun& run : floor_runs) {
    bench::row_starts(run.program.name);
    std::vector<double> wall, floor;
    int failures = 0;
    for (int round = 0; round < runs; ++round) {
      const Sample sample = bench::measure(run.program);
      if (!sample.ok) ++failures;
      wall.push_back(sample.wall_s * 1000);
      floor.push_back(sample.floor_ms);
    }
    const double wall_ms = median(wall);
    const double floor_ms = median(floor);
    const bool met = wall_ms <= run.factor * floor_ms + run.extra_ms &&
                     (run.cap_ms == 0 || wall_ms < run.cap_ms);
    char target[96];
    std::snprintf(target, sizeof target, "%.2f x floor%s%s", run.factor,
                  run.extra_ms > 0 ? " + 5 ms" : "", run.cap_ms > 0 ? ", under 40 ms" : "");
    std::printf("| %s | %.1f | %.1f | %.3f | %s, %s | %d |\n", run.program.name.c_str(), wall_ms,
                floor_ms, wall_ms / floor_ms, target, verdict(met), failures);
    failed = failed || failures > 0;
    if (run.program.argv[1] == std::string("--remote")) *remote_floor_ms = floor_ms;
  }
  return failed;
}

// A profile loaded onto the module it was saved from: nothing to set, so no set and no WR
// go over the line, only reads. True when that failed.
bool print_unchanged_load(const char* rfquery, const char* rfconfig) {
  bench::row_starts("rfconfig --load of an unchanged profile");
  const test::ModuleThread module(module_at(3));
  const std::string profile = "/tmp/rfbench-profile-" + std::to_string(getpid()) + ".json";
  const test::RunResult saved = test::run_program({rfquery, "--save", profile, module.port(), "3"});
  const std::size_t before = module.wire().size();
  const test::RunResult loaded =
      test::run_program({rfconfig, "--load", profile, "--json", module.port(), "3"});
  std::remove(profile.c_str());
  const std::string wire = module.wire().substr(before);
  // Every line of the load is "+++", a read ("atxx"), or atcn.
  std::size_t sets = 0;
  for (std::size_t at = wire.find("at"); at != std::string::npos; at = wire.find("at", at + 1)) {
    const std::size_t end = wire.find('\r', at);
    if (end != std::string::npos && end - at > 4 && wire.compare(at, 4, "atcn") != 0) ++sets;
  }
  const bool write = wire.find("atwr") != std::string::npos;
  const bool met = saved.status == 0 && loaded.status == 0 && sets == 0 && !write &&
                   loaded.out.find("\"changed\":false") != std::string::npos;
  std::printf("\nrfconfig --load of an unchanged profile (command mode, 9600 bit/s): %zu sets, %s "
              "on the wire, %.3f s: %s\n",
              sets, write ? "a WR" : "no WR", loaded.seconds, verdict(met));
  return !met;
}

// A network of twenty in one run, side by side with twenty single runs one after another;
// true when one failed.
bool print_network(const char* rfquery, int runs, double node_floor_ms) {
  constexpr int nodes = 20;
  constexpr double nt_ms = 2500; // the module's default node discovery time
  const Program all{"rfquery --remote all --json, 20 nodes",
                    {rfquery, "--remote", "all", "--json", "{port}", "7"},
                    module_at(7, 1, nodes),
                    false,
                    "NODE20"};
  std::vector<double> all_wall, singles_wall;
  int failures = 0;
  bench::row_starts(all.name + ", and the same reads node by node");
  for (int round = 0; round < runs; ++round) {
    const Sample sample = bench::measure(all);
    if (!sample.ok) ++failures;
    all_wall.push_back(sample.wall_s * 1000);
    // The same reads, one node at a time: twenty runs against one network.
    const test::ModuleThread module(module_at(7, 1, nodes));
    const auto started = std::chrono::steady_clock::now();
    for (int node = 1; node <= nodes; ++node) {
      char address[24];
      std::snprintf(address, sizeof address, "0013A20040B%05X", node);
      const test::RunResult run =
          test::run_program({rfquery, "--remote", address, module.port(), "7"});
      if (run.status != 0) ++failures;
    }
    singles_wall.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count());
  }
  const double target = 1.2 * (nt_ms + node_floor_ms);
  const double wall = median(all_wall);
  std::printf("\nA network of %d nodes (medians of %d runs): target 1.2 x (NT %.0f ms + one "
              "node's reads' floor %.1f ms) = %.1f ms\n\n| run | wall (ms) | against the "
              "target | failed |\n|---|---|---|---|\n| rfquery --remote all --json | %.1f | "
              "%.3f, %s | %d |\n| 20 x rfquery --remote ADDR, one after another | %.1f | %.3f "
              "| |\n",
              nodes, runs, nt_ms, node_floor_ms, target, wall, wall / target,
              verdict(wall <= target), failures, median(singles_wall),
              median(singles_wall) / target);
  return failures > 0;
}

// rfquery --api's nine reads at 115200 bit/s against the bare client's, on the same emulated
// module, interleaved: the run's loop, transcript and checks cost at most 5 %. True when that
// failed.
bool print_against_bare_client(const char* rfquery, const char* rfbare) {
  constexpr int rounds = 11;
  const Program ours{"rfquery --api", {rfquery, "--api", "{port}", "7"}, module_at(7, 1), false};
  const Program bare{"bare API client", {rfbare, "{port}"}, module_at(7, 1), false, ""};
  std::vector<double> ours_ms, bare_ms, ours_cpu, bare_cpu, ours_wakeups, bare_wakeups;
  int failures = 0;
  bench::row_starts("rfquery --api against the bare API client");
  for (int round = 0; round < rounds; ++round) {
    const Sample one = bench::measure(ours);
    const Sample other = bench::measure(bare);
    if (!one.ok || !other.ok) ++failures;
    ours_ms.push_back(one.wall_s * 1000);
    bare_ms.push_back(other.wall_s * 1000);
    ours_cpu.push_back(one.cpu_ms);
    bare_cpu.push_back(other.cpu_ms);
    ours_wakeups.push_back(one.wakeups);
    bare_wakeups.push_back(other.wakeups);
  }
  const double ratio = median(ours_ms) / median(bare_ms);
  const bool met = failures == 0 && ratio <= 1.05;
  std::printf("\nrfquery --api against a bare one-thread API client (a frame written, its answer "
              "read in chunks, no transcript), 115200 bit/s, the same emulated module, "
              "interleaved, medians of %d:\n\n| program | wall (ms) | CPU (ms) | wake-ups |\n"
              "|---|---|---|---|\n| rfquery --api | %.1f | %.2f | %.0f |\n| bare client | "
              "%.1f | %.2f | %.0f |\n\nrfquery --api / bare client: %.3f (target 1.05): %s, %d "
              "failed\n",
              rounds, median(ours_ms), median(ours_cpu), median(ours_wakeups), median(bare_ms),
              median(bare_cpu), median(bare_wakeups), ratio, verdict(met), failures);
  return !met;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 9) {
    std::fprintf(stderr,
                 "Usage: %s RFQUERY SHELL_PEER PYTHON_PEER RFSEND RUNS RFCONFIG RFBARE RFNET "
                 "[nodes [RUNS] | faults [SEEDS]]\n",
                 argv[0]);
    return 2;
  }
  // "faults": rfnet set over lossy channels alone, twenty seeds each unless SEEDS says.
  if (argc > 9 && std::string(argv[9]) == "faults") {
    const int seeds = argc > 10 ? std::max(1, std::atoi(argv[10])) : 20;
    return bench::print_fault_sweep(argv[8], seeds) ? 1 : 0;
  }
  // "nodes": the whole networks alone, twenty runs at each size unless RUNS says.
  if (argc > 9 && std::string(argv[9]) == "nodes") {
    const int node_runs = argc > 10 ? std::max(1, std::atoi(argv[10])) : 20;
    return bench::print_many_nodes(argv[1], argv[4], argv[8], node_runs) ? 1 : 0;
  }
  const int runs = std::max(5, std::atoi(argv[5]));
  const std::vector<Program> programs = {
      {"rfquery", {argv[1], "{port}", "3"}, {}},
      {"shell peer", {"/bin/sh", argv[2], "{port}", "9600"}, {}},
      {"python peer", {"/usr/bin/python3", argv[3], "{port}", "9600"}, {}},
      {"rfquery --wait", {argv[1], "--wait", "{port}", "3"}, {}, false},
  };

  // Side by side: each round runs every program once, so that they share the machine's state.
  std::vector<std::vector<Sample>> samples(programs.size());
  bench::row_starts("rfquery and its peers, side by side");
  for (int round = 0; round < runs; ++round) {
    for (std::size_t i = 0; i < programs.size(); ++i) {
      samples[i].push_back(bench::measure(programs[i]));
    }
  }
  std::vector<Summary> summaries;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    summaries.push_back(summarize(programs[i], samples[i]));
  }

  std::printf("Machine: %s. Medians of %d runs each, side by side.\n\n", machine().c_str(), runs);
  std::printf("| program | wall (s) | CPU (ms) | wake-ups | peak RSS (MiB) | guard off 2 s, mean "
              "/ worst (ms) | pacing off 50 ms, mean / worst (ms) | failed runs |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (const Summary& s : summaries) {
    char timing[96] = "paced by the answers | paced by the answers";
    if (s.fixed_delays) {
      std::snprintf(timing, sizeof timing, "%.2f / %.2f | %.2f / %.2f", s.guard.mean, s.guard.worst,
                    s.pacing.mean, s.pacing.worst);
    }
    std::printf("| %s | %.3f | %.2f | %.0f | %.2f | %s | %d |\n", s.name.c_str(), s.wall_s,
                s.cpu_ms, s.wakeups, s.rss_mib, timing, s.failed);
  }
  const Summary& ours = summaries.front();
  std::printf("\nRatios against rfquery (peer / rfquery):\n\n| program | wall | CPU | peak RSS |\n"
              "|---|---|---|---|\n");
  for (std::size_t i = 1; i < summaries.size(); ++i) {
    const Summary& s = summaries[i];
    std::printf("| %s | %.3f | %.1f | %.1f |\n", s.name.c_str(), s.wall_s / ours.wall_s,
                s.cpu_ms / ours.cpu_ms, s.rss_mib / ours.rss_mib);
  }

  std::printf("\nModules at once (each program with its own module):\n\n| program | modules | "
              "wall (s) | total CPU (ms) | failed |\n|---|---|---|---|---|\n");
  std::vector<double> wall_at_64;
  for (const Program& program : programs) {
    for (const int count : {1, 16, 64}) {
      bench::row_starts(program.name + ", " + std::to_string(count) + " modules at once");
      const Sample sample = bench::measure_at_once(program, count);
      if (count == 64) wall_at_64.push_back(sample.wall_s);
      std::printf("| %s | %d | %.3f | %.1f | %s |\n", program.name.c_str(), count, sample.wall_s,
                  sample.cpu_ms, sample.ok ? "no" : "yes");
    }
  }

  // 2 s of guard time, 9 x 50 ms of pacing, and main's 500 ms look at the stop flag.
  constexpr double floor_s = 2.5;
  // The fixed-delay programs against the targets; the answer-driven run has its own below.
  const std::size_t fixed_count = 3;
  std::printf("\nTargets (set for rfquery; the peers for comparison):\n\n| target |");
  for (std::size_t i = 0; i < fixed_count; ++i)
    std::printf(" %s |", summaries[i].name.c_str());
  std::printf("\n|---|");
  for (std::size_t i = 0; i < fixed_count; ++i)
    std::printf("---|");
  const auto row = [fixed_count](const char* target, auto value, auto met) {
    std::printf("\n| %s |", target);
    for (std::size_t i = 0; i < fixed_count; ++i) {
      std::printf(" %s, %s |", value(i).c_str(), verdict(met(i)));
    }
  };
  const auto fixed = [](double value, const char* unit) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f %s", value, unit);
    return std::string(text);
  };
  row(
      "wall within 3 % of 2.5 s", [&](std::size_t i) { return fixed(summaries[i].wall_s, "s"); },
      [&](std::size_t i) { return summaries[i].wall_s <= floor_s * 1.03; });
  row(
      "CPU under 5 ms", [&](std::size_t i) { return fixed(summaries[i].cpu_ms, "ms"); },
      [&](std::size_t i) { return summaries[i].cpu_ms < 5; });
  row(
      "peak RSS under 4 MiB", [&](std::size_t i) { return fixed(summaries[i].rss_mib, "MiB"); },
      [&](std::size_t i) { return summaries[i].rss_mib < 4; });
  row(
      "guard and pacing within 2 ms, worst",
      [&](std::size_t i) {
        return fixed(std::max(summaries[i].guard.worst, summaries[i].pacing.worst), "ms");
      },
      [&](std::size_t i) {
        return summaries[i].guard.worst <= 2 && summaries[i].pacing.worst <= 2;
      });
  row(
      "64 modules at once under 3.5 s", [&](std::size_t i) { return fixed(wall_at_64[i], "s"); },
      [&](std::size_t i) { return wall_at_64[i] < 3.5; });
  const Summary& waiting = summaries.back();
  // With wire time on, the bytes add to the guard time: the floors below hold the target.
  std::printf("\n\nrfquery --wait with the module's guard time at 1 s: %.3f s, %.3f times the "
              "guard time (its target against the line's floor is below); rfquery without it: "
              "%.3f s\n",
              waiting.wall_s, waiting.wall_s / 1.0, summaries.front().wall_s);
  double remote_floor_ms = 0;
  bool floors_failed = print_floors(argv[1], argv[4], runs, &remote_floor_ms);
  floors_failed = print_network(argv[1], runs, remote_floor_ms) || floors_failed;
  floors_failed = print_unchanged_load(argv[1], argv[6]) || floors_failed;
  floors_failed = print_against_bare_client(argv[1], argv[7]) || floors_failed;
  floors_failed = print_rfnet_runs(argv[1], argv[8], runs) || floors_failed;
  // Twenty runs at each size: a lost frame is what it looks for.
  floors_failed = bench::print_many_nodes(argv[1], argv[4], argv[8], 20) || floors_failed;
  const bool failed = std::any_of(summaries.begin(), summaries.end(),
                                  [](const Summary& s) { return s.failed > 0; });
  return failed || floors_failed ? 1 : 0;
}
