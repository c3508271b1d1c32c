// A run right after one that Ctrl-C stopped during its discovery, end to end: the module goes
// on with that discovery for its NT, and holds every request until it ends. The next run waits
// for its own answers, shows the stopped run's records as left over, and sends none of that
// run's frame ids again.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <thread>

#include "support/emulator.h"
#include "support/module_frames.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using namespace std::chrono_literals;
using test::Emulator;

// The AT command requests (0x08, 0x09, 0x17) in what the host wrote.
std::vector<std::string> requests_in(const std::string& wire) {
  std::vector<std::string> requests;
  for (const std::string& frame : test::frames_in(wire, false)) {
    const auto type = static_cast<unsigned char>(frame[0]);
    if (frame.size() > 1 && (type == 0x08 || type == 0x09 || type == 0x17))
      requests.push_back(frame);
  }
  return requests;
}

bool discovery_sent(const Emulator& module) {
  for (const std::string& request : requests_in(module.wire()))
    if (request.ends_with("ND")) return true;
  return false;
}

std::set<int> ids_of(const std::vector<std::string>& requests) {
  std::set<int> ids;
  for (const std::string& request : requests)
    ids.insert(static_cast<unsigned char>(request[1]));
  return ids;
}

// A directory of the test's own for the line's records, shared by the two runs.
struct Records {
  explicit Records(const std::string& name)
      : path(testing::TempDir() + "rftools-leftovers-" + std::to_string(getpid()) + name) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~Records() { std::filesystem::remove_all(path); }
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;
  test::RunOptions options() const {
    test::RunOptions options;
    options.env = {"RFTOOLS_LOCK_DIR=" + path.string()};
    return options;
  }
  std::filesystem::path path;
};

struct NextRun {
  const char* name;
  std::vector<std::string> argv;
  std::string out;
};

class AfterStoppedDiscovery : public testing::TestWithParam<NextRun> {};

TEST_P(AfterStoppedDiscovery, TheNextRunGetsItsOwnAnswers) {
  rfsim::Settings settings;
  settings.ap = 1;
  settings.nodes = 5;
  Emulator module(settings);
  const Records records(GetParam().name);
  test::Running first({RFSEND_PATH, "--api", "--remote", "all", module.port(), "3", "atni"},
                      records.options());
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!discovery_sent(module) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(discovery_sent(module)) << module.wire();
  first.signal(SIGINT);
  const test::RunResult stopped = first.finish();
  ASSERT_EQ(stopped.signal, SIGINT) << stopped.err;
  const std::size_t first_requests = requests_in(module.wire()).size();

  const test::RunResult next =
      test::run_program(test::with_port(GetParam().argv, module.port()), records.options());
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(next.out, GetParam().out) << next.err;
  EXPECT_EQ(next.err.find("No answer"), std::string::npos) << next.err;
  EXPECT_EQ(next.err.find("AP=1"), std::string::npos) << next.err;
  EXPECT_NE(next.err.find("(left over from a run before: AT response, frame id"), std::string::npos)
      << "the stopped discovery's closing response at least:\n"
      << next.err;
  const std::vector<std::string> all = requests_in(module.wire());
  const std::set<int> before =
      ids_of({all.begin(), all.begin() + static_cast<long>(first_requests)});
  for (const int id : ids_of({all.begin() + static_cast<long>(first_requests), all.end()}))
    EXPECT_EQ(before.count(id), 0U) << "frame id " << id << " again:\n" << next.err;
}

INSTANTIATE_TEST_SUITE_P(
    Tools, AfterStoppedDiscovery,
    testing::Values(NextRun{"Rfquery",
                            {RFQUERY_PATH, "--api", "--json", "--param", "id,sl", "{port}", "3"},
                            "{\"id\":\"3332\",\"sl\":\"4086D1E5\"}\n"},
                    NextRun{"RfsendToEveryNode",
                            {RFSEND_PATH, "--api", "--remote", "all", "{port}", "3", "atmy"},
                            ""}),
    test::ByName());

} // namespace
