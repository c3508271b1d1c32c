// rfsim as a user runs it: options, the link, the log, and a clean end on SIGTERM.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/expected_transcripts.h"
#include "support/host_line.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using namespace std::chrono_literals;

// Waits, up to a generous deadline, for the link that a starting rfsim makes.
bool link_made(const std::string& link) {
  struct stat st {};
  for (int i = 0; i < 500 && lstat(link.c_str(), &st) != 0; ++i)
    std::this_thread::sleep_for(10ms);
  return lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string read_file(const std::string& path) {
  std::string text;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);)
    text += line + '\n';
  return text;
}

TEST(RfsimProgram, ServesTheToolsThroughItsLinkAndLogsWhatArrived) {
  const std::string link = testing::TempDir() + "rfsim-link-" + std::to_string(getpid());
  const std::string log = link + ".log";
  test::Running sim({RFSIM_PATH, "--bd", "7", "--ni", "Roof", "--link", link, "--log", log});
  struct stat st {};
  ASSERT_TRUE(link_made(link)) << "no link at " << link;

  const test::RunResult run = test::run_program({RFQUERY_PATH, link, "7"});
  EXPECT_EQ(run.status, 0);
  std::string expected = test::factory_transcript;
  expected.replace(expected.find("atbd:3"), 6, "atbd:7");
  expected.replace(expected.find("atni: "), 6, "atni:Roof");
  EXPECT_TRUE(test::paced_transcript_is(run.err, expected));

  sim.signal(SIGTERM);
  const test::RunResult ended = sim.finish();
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.out.rfind("/dev/pts/", 0), 0U) << ended.out;
  EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link must be removed at exit";

  std::ifstream lines(log);
  std::vector<std::string> logged;
  std::vector<std::string> summaries; // when the tool closed the port, and at the end
  for (std::string line; std::getline(lines, line);)
    (line.find(" summary: ") != std::string::npos ? summaries : logged).push_back(line);
  // Eleven chunks, then the line feed after "atcn\r", which reaches a module that has left
  // command mode and so goes over the air.
  ASSERT_EQ(logged.size(), 12U);
  ASSERT_EQ(summaries.size(), 2U);
  EXPECT_EQ(summaries[0].substr(summaries[0].find(' ')),
            summaries[1].substr(summaries[1].find(' ')))
      << "nothing more after the tool";
  // What the run cost on the line: the bytes each way, each 10 bit times at 115200 bit/s.
  unsigned long from_host = 0;
  double from_host_s = 0;
  unsigned long to_host = 0;
  double to_host_s = 0;
  unsigned long frames = 0;
  unsigned long losses = 1;
  ASSERT_EQ(std::sscanf(summaries[0].c_str(),
                        "%*f summary: from the host %lu bytes in %lf s, to the host %lu bytes in "
                        "%lf s, on the air %lu frames in %*f s, %lu losses",
                        &from_host, &from_host_s, &to_host, &to_host_s, &frames, &losses),
            6)
      << summaries[0];
  EXPECT_GT(from_host, 40U);
  EXPECT_GT(to_host, 40U);
  EXPECT_NEAR(from_host_s, static_cast<double>(from_host) * 10 / 115200, 1e-5);
  EXPECT_NEAR(to_host_s, static_cast<double>(to_host) * 10 / 115200, 1e-5);
  EXPECT_EQ(frames, 4U) << "the line feed after atcn, and 3 retries: no node has MY 0";
  EXPECT_EQ(losses, 0U);
  EXPECT_NE(logged.front().find(" +++"), std::string::npos) << logged.front();
  EXPECT_NE(logged[10].find(" atcn\\r\\n"), std::string::npos) << logged[10];
  EXPECT_NE(logged.back().find(" over the air: \\n"), std::string::npos) << logged.back();
  unlink(log.c_str());
}

TEST(RfsimProgram, ReplacesALinkLeftDanglingButKeepsAnythingElse) {
  const std::string link = testing::TempDir() + "rfsim-stale-" + std::to_string(getpid());
  ASSERT_EQ(symlink("/dev/pts/no-such-port", link.c_str()), 0);
  test::Running sim({RFSIM_PATH, "--link", link});
  char target[64] = {};
  for (int i = 0; i < 200; ++i) {
    const ssize_t size = readlink(link.c_str(), target, sizeof target - 1);
    if (size > 0 &&
        std::string(target, static_cast<std::size_t>(size)) != "/dev/pts/no-such-port") {
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(std::string(target).rfind("/dev/pts/", 0), 0U);
  EXPECT_NE(std::string(target), "/dev/pts/no-such-port");
  sim.signal(SIGTERM);
  EXPECT_EQ(sim.finish().status, 0);

  std::ofstream(link) << "a file of the user's\n";
  const test::RunResult refused = test::run_program({RFSIM_PATH, "--link", link});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "rfsim: cannot make the link " + link + " - a file that is not a link is there\n");
  std::ifstream kept(link);
  std::string line;
  std::getline(kept, line);
  EXPECT_EQ(line, "a file of the user's");
  unlink(link.c_str());
}

TEST(RfsimProgram, PassesRemoteDataOnAndLogsWhatGoesOverTheAir) {
  const std::string link = testing::TempDir() + "rfsim-air-" + std::to_string(getpid());
  const std::string log = link + ".log";
  test::Running sim(
      {RFSIM_PATH, "--remote-data", "hi", "--log", log, "--every=50", "--link", link});
  ASSERT_TRUE(link_made(link)) << "no link at " << link;
  {
    test::HostLine line(link, B9600);
    EXPECT_EQ(line.read_until("hi", 5s), "hi");
    line.write("hello");
    for (int i = 0; i < 500 && read_file(log).find(" over the air: hello\n") == std::string::npos;
         ++i) {
      std::this_thread::sleep_for(10ms);
    }
  }
  EXPECT_NE(read_file(log).find(" hello\n"), std::string::npos) << "the chunk as it came";
  EXPECT_NE(read_file(log).find(" over the air: hello\n"), std::string::npos) << read_file(log);
  sim.signal(SIGTERM);
  EXPECT_EQ(sim.finish().status, 0);
  unlink(log.c_str());
}

// A module holds a couple of hundred bytes toward the host and loses the radio data beyond
// them, so traffic faster than the line leaves the host behind by a fraction of a second, not
// by minutes of queued data.
TEST(RfsimProgram, RadioTrafficFasterThanTheLineStillLetsARunThrough) {
  const std::string link = testing::TempDir() + "rfsim-fast-air-" + std::to_string(getpid());
  const std::string log = link + ".log";
  test::Running sim(
      {RFSIM_PATH, "--remote-data", "hello\r", "--every", "1", "--link", link, "--log", log});
  ASSERT_TRUE(link_made(link)) << "no link at " << link;
  const test::RunResult run = test::run_program({RFQUERY_PATH, "--json", link, "3"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "{\"id\":\"3332\",\"my\":\"0\",\"bd\":\"3\",\"sl\":\"4086D1E5\",\"sh\":\"13A200\","
            "\"ch\":\"C\",\"ni\":\" \",\"ee\":\"0\",\"pl\":\"4\"}\n");
  // Loose: the run itself takes 2.5 s.
  EXPECT_LT(run.seconds, 10);
  sim.signal(SIGTERM);
  EXPECT_EQ(sim.finish().status, 0);
  EXPECT_NE(read_file(log).find(" lost toward the host: hello\\r\n"), std::string::npos)
      << "the log says what was lost";
  unlink(log.c_str());
}

// The peak memory of an rfsim that is sent `mib` MiB as fast as the pseudo-terminal takes them.
long peak_kib_after(int mib) {
  const std::string link = testing::TempDir() + "rfsim-flood-" + std::to_string(getpid());
  test::RunOptions options;
  // AddressSanitizer would hold on to freed memory for a while and look like a leak.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.env = {"ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") +
                 ":quarantine_size_mb=0"};
  // 32 MiB through an instrumented rfsim on a loaded machine can take half a minute (the test
  // itself may take 60 s).
  options.limit = std::chrono::seconds(50);
  test::Running sim({RFSIM_PATH, "--no-wire-time", "--link", link}, options);
  EXPECT_TRUE(link_made(link));
  {
    test::HostLine line(link, B9600);
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < mib; ++i)
      line.write(block);
  }
  sim.signal(SIGTERM);
  const test::RunResult run = sim.finish();
  EXPECT_EQ(run.status, 0);
  return run.max_rss_kib;
}

// An API frame around `data`, as a host builds one (no byte of these needs an escape).
std::string api_frame(const std::string& data) {
  unsigned sum = 0;
  for (const char byte : data)
    sum += static_cast<unsigned char>(byte);
  return std::string{'\x7E', '\0', static_cast<char>(data.size())} + data +
         static_cast<char>(0xFF - (sum & 0xFF));
}

TEST(RfsimProgram, AnswersTxRequestsAndLogsTheNodeThatReceivedTheData) {
  const std::string link = testing::TempDir() + "rfsim-net-" + std::to_string(getpid());
  const std::string log = link + ".log";
  test::Running sim({RFSIM_PATH, "--ap=1", "--nodes=2", "--unreachable=1", "--radio-delay=40",
                     "--log", log, "--link", link});
  ASSERT_TRUE(link_made(link)) << "no link at " << link;
  {
    test::HostLine line(link, B9600);
    // Whether `frame` comes, after the modem status that may come first.
    const auto comes = [&line](const std::string& frame) {
      const std::string answer = line.read_until(frame, 5s);
      return answer.size() >= frame.size() && answer.substr(answer.size() - frame.size()) == frame;
    };
    line.write(api_frame(std::string("\x01\x05\x00\x02\x00hello", 10)));
    EXPECT_TRUE(comes(api_frame(std::string("\x89\x05\x00", 3))));
    // Node 1 is out of range: no acknowledgement.
    line.write(api_frame(std::string("\x01\x06\x00\x01\x00lost", 9)));
    EXPECT_TRUE(comes(api_frame(std::string("\x89\x06\x01", 3))));
  }
  for (int i = 0; i < 500 && read_file(log).find(" over the air: lost\n") == std::string::npos; ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_NE(read_file(log).find(" over the air to node 2: hello\n"), std::string::npos)
      << read_file(log);
  EXPECT_NE(read_file(log).find(" over the air: lost\n"), std::string::npos) << read_file(log);
  sim.signal(SIGTERM);
  EXPECT_EQ(sim.finish().status, 0);
  unlink(log.c_str());
}

TEST(RfsimProgram, KeepsItsMemoryBoundedHoweverMuchTheHostSends) {
  const long small = peak_kib_after(1);
  const long large = peak_kib_after(32);
  EXPECT_LT(large - small, 8 * 1024) << small << " KiB after 1 MiB, " << large << " after 32";
}

struct BadOption {
  const char* name;
  std::vector<std::string> args;
  std::string err;
};

class RfsimRefuses : public testing::TestWithParam<BadOption> {};

TEST_P(RfsimRefuses, ABadOptionWithStatus2AndWhatIsWrong) {
  std::vector<std::string> argv = {RFSIM_PATH};
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  const test::RunResult run = test::run_program(argv);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RfsimRefuses,
    testing::Values(
        BadOption{"Bd", {"--bd", "8"}, "rfsim: --bd takes a speed mode from 0 to 7, not '8'\n"},
        BadOption{
            "Gt", {"--gt", "1s"}, "rfsim: --gt takes a guard time from 2 to 3300 ms, not '1s'\n"},
        BadOption{"Ct",
                  {"--ct", "1"},
                  "rfsim: --ct takes a timeout from 2 to 65535 tenths of a second, not '1'\n"},
        BadOption{"Ni",
                  {"--ni", " lead"},
                  "rfsim: --ni takes 1 to 20 printable characters, not starting with a space\n"},
        BadOption{"Missing", {"--log"}, "rfsim: --log needs a value\n"},
        BadOption{"Unknown", {"--speed"}, "rfsim: unknown option --speed (see rfsim --help)\n"},
        BadOption{"Nodes",
                  {"--nodes=1001"},
                  "rfsim: --nodes takes a number of nodes from 0 to 1000, not '1001'\n"},
        BadOption{"Argument", {"port"}, "rfsim: unexpected argument 'port' (see rfsim --help)\n"}),
    test::ByName());

} // namespace
