#include "bench/rfnet_runs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "testkit/module_thread.h"
#include "testkit/run_program.h"

namespace {

constexpr int nodes = 20;
constexpr double nt_ms = 2500;  // the module's default node discovery time
constexpr double radio_ms = 30; // rfsim's default radio delay: one round over the air
constexpr int set_rounds = 5;   // reads, queue, read back, WR, the nodes' AC

rfsim::Settings network() {
  rfsim::Settings settings;
  settings.bd = 7;
  settings.ap = 1;
  settings.nodes = nodes;
  return settings;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double timed_ms(const std::vector<std::string>& argv, int expected, int& failures) {
  const test::RunResult run = test::run_program(argv);
  if (run.status != expected) ++failures;
  return run.seconds * 1000;
}

const char* verdict(bool met) { return met ? "met" : "missed"; }

} // namespace

bool print_rfnet_runs(const char* rfquery, const char* rfnet, int runs) {
  const std::string folder =
      std::filesystem::temp_directory_path() / ("rfbench-rfnet-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder + "/backup");
  std::filesystem::create_directories(folder + "/save");
  std::vector<double> save_wall, check_wall, set_wall;
  int failures = 0;
  bench::row_starts("rfnet backup, check and set");
  for (int round = 0; round < runs; ++round) {
    const test::ModuleThread module(network());
    const std::string port = module.port();
    if (timed_ms({rfnet, "-q", "backup", port, "7", folder + "/backup"}, 0, failures) <= 0) break;
    // Side by side on the same network: the same reads of every node, in flight at once.
    save_wall.push_back(
        timed_ms({rfquery, "--remote", "all", "--save", folder + "/save", port, "7"}, 0, failures));
    check_wall.push_back(
        timed_ms({rfnet, "-q", "check", port, "7", folder + "/backup"}, 0, failures));
    set_wall.push_back(timed_ms(
        {rfnet, "-q", "set", port, "7", round % 2 == 0 ? "id=2001" : "id=3332"}, 0, failures));
  }
  std::filesystem::remove_all(folder);
  const double save = median(save_wall);
  const double check = median(check_wall);
  const double set = median(set_wall);
  // The floor of set: two discoveries and a round over the air for each step; the line's bytes
  // at 115200 bit/s are left out, so the ratio errs high.
  const double set_floor = 2 * nt_ms + set_rounds * radio_ms;
  std::printf("\nrfnet against %d nodes at 115200 bit/s (medians of %d runs, process start "
              "included):\n\n| run | wall (ms) | against | ratio | target | failed |\n"
              "|---|---|---|---|---|---|\n"
              "| rfquery --remote all --save DIR | %.1f | | | | |\n"
              "| rfnet check DIR | %.1f | the save beside it | %.3f | 1.2, %s | |\n"
              "| rfnet set id=... | %.1f | its floor, %.0f ms | %.3f | 1.2, %s | %d |\n",
              nodes, runs, save, check, check / save, verdict(check <= 1.2 * save), set, set_floor,
              set / set_floor, verdict(set <= 1.2 * set_floor), failures);
  return failures > 0;
}
