// A network as large as the radio allows, read in one run (--remote all): nothing lost with
// CTS off, a request the radio failed tried again a bounded number of times, more discoveries
// for a noisy channel, and the status line on a terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "support/emulator.h"
#include "support/module_frames.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;

rfsim::Settings network(int nodes) {
  rfsim::Settings settings;
  settings.ap = 1;
  settings.bd = 7; // 115200 bit/s
  settings.nodes = nodes;
  return settings;
}

std::string address_of(int node) {
  char text[24];
  std::snprintf(text, sizeof text, "0013A20040B%05X", static_cast<unsigned>(node));
  return text;
}

// Node k as rfsim plays it, read as rfquery reads the nine.
std::string node_json(int k) {
  char sl[16];
  std::snprintf(sl, sizeof sl, "%X", 0x40B00000U + static_cast<unsigned>(k));
  char my[16];
  std::snprintf(my, sizeof my, "%X", static_cast<unsigned>(k));
  return std::string("{\"id\":\"3332\",\"my\":\"") + my + "\",\"bd\":\"3\",\"sl\":\"" + sl +
         "\",\"sh\":\"13A200\",\"ch\":\"C\",\"ni\":\"NODE" + std::to_string(k) +
         "\",\"ee\":\"0\",\"pl\":\"4\"}";
}

std::string network_json(int nodes) {
  std::string json = "{";
  for (int k = 1; k <= nodes; ++k)
    json += (k > 1 ? "," : "") + ("\"" + address_of(k) + "\":") + node_json(k);
  return json + "}\n";
}

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

// Where `got` first differs from `wanted`, for a failure's message: a whole network's JSON
// would bury it.
std::string first_difference(const std::string& got, const std::string& wanted) {
  std::size_t at = 0;
  while (at < got.size() && at < wanted.size() && got[at] == wanted[at])
    ++at;
  const std::size_t from = at > 80 ? at - 80 : 0;
  return "at byte " + std::to_string(at) + ": got ..." + got.substr(from, 160) + "\nwanted ..." +
         wanted.substr(from, 160);
}

// The remote AT command requests (0x17) on the wire, by the node they went to.
std::vector<std::string> remote_requests(const std::string& wire) {
  std::vector<std::string> to;
  for (const std::string& frame : test::frames_in(wire, false)) {
    if (frame.size() < 10 || frame[0] != '\x17') continue;
    std::string address;
    for (std::size_t i = 2; i < 10; ++i) {
      char digits[4];
      std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(frame[i]));
      address += digits;
    }
    to.push_back(address);
  }
  return to;
}

std::size_t count_of(const std::vector<std::string>& values, const std::string& value) {
  return static_cast<std::size_t>(std::count(values.begin(), values.end(), value));
}

// The lines of a transcript that say what failed, for a failure's message: a whole network's
// transcript would bury them.
std::string failure_lines(const std::string& transcript) {
  std::string lines;
  std::size_t from = 0;
  while (from < transcript.size()) {
    const std::size_t end = std::min(transcript.find('\n', from), transcript.size());
    const std::string line = transcript.substr(from, end - from);
    if (line.starts_with("No answer") || line.find(" answered") != std::string::npos)
      lines += line + "\n";
    from = end + 1;
  }
  return lines;
}

class Network : public testing::TestWithParam<int> {};

// The module's serial receive buffer holds 202 bytes; with CTS off (a pseudo-terminal has no
// CTS) whatever the host writes past it is lost. Every node's nine reads, every value right.
TEST_P(Network, ReadInOneRunWithEveryValueRight) {
  Emulator module(network(GetParam()));
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--json", "--remote", "all", module.port(), "7"});
  EXPECT_EQ(run.status, 0) << failure_lines(run.err)
                           << "frames the module lost: " << module.get().usage().losses;
  EXPECT_EQ(count_of(run.out, "\"ni\":\"NODE"), static_cast<std::size_t>(GetParam()));
  EXPECT_TRUE(run.out == network_json(GetParam()))
      << first_difference(run.out, network_json(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Nodes, Network, testing::Values(100, 250),
                         [](const testing::TestParamInfo<int>& nodes) {
                           return "Of" + std::to_string(nodes.param);
                         });

// A node that moved out of reach: its first request goes out three times in all (the radio
// failed it each time), then the node counts as unreachable and the rest of its requests fail
// without going out; the others are read in full.
TEST(ManyNodes, ANodeTheRadioKeepsFailingIsTriedThreeTimesThenCountsAsUnreachable) {
  rfsim::Settings settings = network(3);
  settings.unreachable = {2};
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--json", "--remote", "all", module.port(), "7"});
  EXPECT_EQ(run.status, 4) << run.err;
  const std::string nulls = "{\"id\":null,\"my\":null,\"bd\":null,\"sl\":null,\"sh\":null,"
                            "\"ch\":null,\"ni\":null,\"ee\":null,\"pl\":null}";
  EXPECT_EQ(run.out, "{\"" + address_of(1) + "\":" + node_json(1) + ",\"" + address_of(2) +
                         "\":" + nulls + ",\"" + address_of(3) + "\":" + node_json(3) + "}\n");
  const std::vector<std::string> requests = remote_requests(module.wire());
  EXPECT_EQ(count_of(requests, address_of(2)), 3U);
  EXPECT_EQ(count_of(requests, address_of(1)), 9U);
  EXPECT_EQ(count_of(requests, address_of(3)), 9U);
  // Each of its reads still says why it has no value.
  EXPECT_NE(run.err.find("Node " + address_of(2) +
                         " \"NODE2\"\natid:\nNo answer from the remote "
                         "module " +
                         address_of(2) + " - the transmission failed\natmy:\n"),
            std::string::npos)
      << run.err;
}

// A terminal for a tool's standard error: a pseudo-terminal, raw, so that the bytes arrive as
// the tool wrote them, read to the end by a thread of its own.
class Terminal {
public:
  Terminal() : master_(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (slave_ < 0 || tcgetattr(slave_, &raw) != 0) return;
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    reader_ = std::thread([this] {
      char buffer[4096];
      for (ssize_t got; (got = read(master_, buffer, sizeof buffer)) > 0;)
        text_.append(buffer, static_cast<std::size_t>(got));
    });
  }
  ~Terminal() {
    if (slave_ >= 0) close(slave_);
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  int fd() const { return slave_; }
  /// Everything the tool wrote, once it has ended.
  std::string text() {
    close(slave_);
    slave_ = -1;
    reader_.join();
    return text_;
  }

private:
  int master_;
  int slave_ = -1;
  std::thread reader_;
  std::string text_;
};

// `shown` without its status lines: each drawing ("\rTEXT", blanks and backspaces after a
// shorter one) and each clearing ("\r", blanks, "\r"). Empty when a status line was left on
// the screen, or stood anywhere but over a whole line.
std::string without_status_lines(std::string shown) {
  for (std::size_t at = shown.find('\r'); at != std::string::npos; at = shown.find('\r', at)) {
    // The echo of an order ends in CR LF.
    if (at + 1 < shown.size() && shown[at + 1] == '\n') {
      ++at;
      continue;
    }
    if (at > 0 && shown[at - 1] != '\n') return {};
    const std::size_t end = shown.find('\r', at + 1);
    if (end == std::string::npos) return {};
    const std::string between = shown.substr(at + 1, end - at - 1);
    const bool clearing =
        std::all_of(between.begin(), between.end(), [](char c) { return c == ' '; });
    shown.erase(at, end - at + (clearing ? 1 : 0));
  }
  return shown;
}

// What a --remote all transcript says, whatever order the nodes answered in: its lines up to
// the first node's heading and its last line as shown, and each answer with the heading it
// stands under, in order of the heading. Empty when the status lines left it empty.
std::string nodes_answers(const std::string& transcript) {
  const std::size_t nodes_start = transcript.find("\nNode ");
  if (nodes_start == std::string::npos) return {};
  std::string heading;
  std::vector<std::string> answers;
  std::size_t at = nodes_start + 1;
  for (std::size_t end = transcript.find('\n', at); end != std::string::npos;
       at = end + 1, end = transcript.find('\n', at)) {
    const std::string line = transcript.substr(at, end - at);
    if (line.starts_with("Node ")) {
      heading = line;
    } else if (!line.ends_with(":") && end + 1 < transcript.size()) {
      answers.push_back(heading + " " + line); // an echo without its answer is left out
    }
  }
  std::sort(answers.begin(), answers.end());
  const std::size_t last = transcript.rfind('\n', transcript.size() - 2);
  std::string said = transcript.substr(0, nodes_start + 1);
  for (const std::string& answer : answers)
    said += answer + "\n";
  return said + transcript.substr(last + 1);
}

// On a terminal a status line says how far the discovery and the reads have come, always over
// a line of its own, and is gone at the end; in a pipe the transcript is as ever.
TEST(ManyNodes, AStatusLineOnATerminalOnlyClearedAtTheEnd) {
  const std::vector<std::string> argv = {RFQUERY_PATH, "--remote", "all", "-p",
                                         "my,ni",      "{port}",   "7"};
  Emulator piped(network(20));
  const test::RunResult pipe_run = run_program(test::with_port(argv, piped.port()));
  ASSERT_EQ(pipe_run.status, 0) << pipe_run.err;
  EXPECT_EQ(without_status_lines(pipe_run.err), pipe_run.err);
  EXPECT_EQ(pipe_run.err.find(" answered, "), std::string::npos) << pipe_run.err;
  Emulator module(network(20));
  Terminal terminal;
  ASSERT_GE(terminal.fd(), 0);
  test::RunOptions options;
  options.err_fd = terminal.fd();
  const test::RunResult run = run_program(test::with_port(argv, module.port()), options);
  const std::string shown = terminal.text();
  EXPECT_EQ(run.status, 0) << shown;
  EXPECT_NE(shown.find("\rdiscovery: "), std::string::npos) << shown;
  // The nodes' lines go in the order their answers came, which varies from run to run.
  EXPECT_EQ(nodes_answers(without_status_lines(shown)), nodes_answers(pipe_run.err)) << shown;
}

// --quiet asks for the tool's own messages alone: no status line on a terminal either.
TEST(ManyNodes, NoStatusLineWithQuiet) {
  Emulator module(network(20));
  Terminal terminal;
  ASSERT_GE(terminal.fd(), 0);
  test::RunOptions options;
  options.err_fd = terminal.fd();
  const test::RunResult run = run_program(
      {RFQUERY_PATH, "--quiet", "--remote", "all", "-p", "my", module.port(), "7"}, options);
  const std::string shown = terminal.text();
  EXPECT_EQ(run.status, 0) << shown;
  EXPECT_EQ(shown.find("discovery: "), std::string::npos) << shown;
  EXPECT_EQ(shown.find(" answered, "), std::string::npos) << shown;
}

} // namespace
