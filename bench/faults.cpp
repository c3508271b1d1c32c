/*
 * Repeats one network id change against emulated networks over a grid of sizes and loss rates, and
 * prints a Markdown row per cell. Each seed gets a fresh module, one program run, and then a check
 * of the nodes' state that doesn't rely on the program's exit status. Wall times are reduced to a
 * median per row and divided by the loss-free median of the same size.
 */
#include "bench/faults.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "testkit/module_thread.h"
#include "testkit/run_program.h"

namespace bench {

namespace {

// Takes a copy, so sorting leaves the caller's order alone. An even count yields the upper middle
// value: of 20 sorted values, index 10, the 11th.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The nodes whose network id, as they run it, is not the local module's, or that hold another
// one queued: cut off now, or at their next apply.
int stranded(const test::ModuleThread& module, int nodes) {
  const std::string local = module.get().value("ID").value_or("");
  int count = 0;
  for (int k = 1; k <= nodes; ++k) {
    char running[16];
    // Unpadded uppercase hex, so that id 0x2001 becomes "2001" for the text comparison with the
    // local value.
    std::snprintf(running, sizeof running, "%X", module.get().node_running_id(k).value_or(0));
    if (running != local || module.get().node_value(k, "ID").value_or("") != local) ++count;
  }
  return count;
}

} // namespace

bool print_fault_sweep(const char* rfnet, int seeds) {
  std::printf("\nrfnet set id=2001 on a channel that loses frames (rfsim --radio-loss), %d seeds "
              "each, 115200 bit/s; stranded: nodes on another ID than the local module's, or "
              "with one queued, after the run\n\n| nodes | loss (%%) | runs | status 0 | "
              "stranded nodes | status 0 not earned | wall (s) | wall / clean |\n"
              "|---|---|---|---|---|---|---|---|\n",
              seeds);
  std::fflush(stdout);
  bool bad = false;
  for (const int nodes : {8, 20, 50}) {
    double clean_s = 0;
    // Loss 0 has to come first: it sets the divisor for the other rows of this size.
    for (const int loss : {0, 5, 15, 30}) {
      std::fprintf(stderr, "bench: rfnet set, %d nodes, %d %% lost\n", nodes, loss);
      int zero = 0, lost_nodes = 0, unearned = 0;
      std::vector<double> wall;
      for (int seed = 1; seed <= seeds; ++seed) {
        rfsim::Settings settings;
        settings.bd = 7;
        settings.ap = 1;
        settings.nodes = nodes;
        settings.radio_loss_percent = loss;
        settings.seed = static_cast<std::uint64_t>(seed);
        const test::ModuleThread module(settings);
        test::RunOptions options;
        options.limit = std::chrono::seconds(600);
        const test::RunResult run =
            test::run_program({rfnet, "-q", "set", module.port(), "7", "id=2001"}, options);
        const int left = stranded(module, nodes);
        wall.push_back(run.seconds);
        lost_nodes += left;
        if (run.status == 0) ++zero;
        if (run.status == 0 && left > 0) ++unearned;
      }
      if (loss == 0) clean_s = median(wall);
      // A nonzero status alone doesn't count as bad; nodes left behind do, whatever the status.
      bad = bad || lost_nodes > 0 || unearned > 0;
      std::printf("| %d | %d | %d | %d | %d | %d | %.2f | %.2f |\n", nodes, loss, seeds, zero,
                  lost_nodes, unearned, median(wall), clean_s > 0 ? median(wall) / clean_s : 0);
      std::fflush(stdout);
    }
  }
  return bad;
}

} // namespace bench
