// --remote all through a standard error that falls behind (a pager, a slow link), on the
// simulated clock: the transcript leaves out what does not fit, and after the gap each
// node's values come under that node's heading again, never under the heading of the node
// shown before the gap, and the line after the gap starts where the gap's own line ends.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "api/api_mode.h"
#include "base/exit_status.h"
#include "line/speeds.h"
#include "support/read_lines.h"
#include "testkit/sim_run.h"
#include "tool/every_node.h"

namespace {

constexpr int nodes = 250;

// A pipe for the transcript, full when the run starts, that the test drains when it pleases.
struct BehindPipe {
  BehindPipe() {
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    read_end = ends[0];
    write_end = ends[1];
    fcntl(write_end, F_SETPIPE_SZ, 4096);
    const std::string page(4096, '#');
    while (write(write_end, page.data(), page.size()) > 0) {
    }
    filler = true; // no transcript: drain() leaves it out
  }
  ~BehindPipe() {
    close(read_end);
    close(write_end);
  }
  // Takes a pipe's worth of what it holds now.
  void drain() {
    char buffer[4096];
    if (const ssize_t got = read(read_end, buffer, sizeof buffer); got > 0)
      text.append(buffer, static_cast<std::size_t>(got));
    if (filler) {
      text.erase(0, std::min(text.find_first_not_of('#'), text.size()));
      filler = text.empty();
    }
  }
  int read_end = -1;
  int write_end = -1;
  bool filler = false;
  std::string text;
};

// The node number of a heading line, "Node 0013A20040B000FA "NODE250"", or 0.
int heading_node(const std::string& line) {
  const std::string start = "Node 0013A20040B";
  if (line.rfind(start, 0) != 0 || line.size() < start.size() + 5) return 0;
  return static_cast<int>(std::stoul(line.substr(start.size(), 5), nullptr, 16));
}

// The node whose value a line shows ("atmy:FA", "atni:NODE250"), or 0.
int value_node(const std::string& line) {
  if (line.rfind("atmy:", 0) == 0 && line.size() > 5)
    return static_cast<int>(std::stoul(line.substr(5), nullptr, 16));
  if (line.rfind("atni:NODE", 0) == 0 && line.size() > 9) return std::stoi(line.substr(9));
  return 0;
}

TEST(TranscriptGap, AfterItEveryValueComesUnderItsOwnNodesHeading) {
  rfsim::Settings settings;
  settings.ap = 1;
  settings.bd = 7;
  settings.nodes = nodes;
  RunOptions options;
  options.protocol = &api_mode_protocol;
  options.wait_for_answers = true;
  BehindPipe err;
  test::SimRun sim(settings, options, {B115200, {}, err.write_end});
  // The terminal falls behind again and again: it takes nothing for most of every 1.5 s, and
  // in the rest, while the transcript leaves text out, a pipe's worth each millisecond.
  for (long ms = 0; ms < 120000; ms += 1) {
    sim.line->at(sim.started + std::chrono::milliseconds(ms), [&err, &sim, ms] {
      if (ms % 1500 < 300 && sim.run->transcript.left_out > 0) err.drain();
    });
  }
  const RunResult result = sim.lines(
      {discovery_line()}, AtcnEcho::hidden,
      for_every_node(
          [](const Target& target) {
            return test::reads({"my", "ni", "id", "ch", "pl", "ee", "ce", "sc", "sd"}, target);
          },
          1));
  err.drain();
  EXPECT_EQ(result.status, exit_completed);

  std::istringstream lines(err.text);
  int heading = 0;
  int after_gap = 0;
  bool gap = false;
  std::string before;
  for (std::string line; std::getline(lines, line); before = line) {
    if (before.rfind("(left out ", 0) == 0) {
      EXPECT_NE(line, "") << "the line that says what was left out ends the line before it";
    }
    if (line.rfind("(left out ", 0) == 0) {
      gap = true;
      heading = 0; // the heading before the gap heads nothing after it
    } else if (const int headed = heading_node(line); headed != 0) {
      heading = headed;
    } else if (const int valued = value_node(line); valued != 0) {
      EXPECT_EQ(valued, heading) << "under the wrong heading: " << line;
      if (gap) ++after_gap;
    }
  }
  ASSERT_TRUE(gap) << "the transcript left nothing out";
  EXPECT_GT(after_gap, 100) << "too few values after the gap to tell";
}

} // namespace
