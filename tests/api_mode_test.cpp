// API mode (--api) end to end: the three tools against rfsim --ap 1 and --ap 2, the same answers
// as command mode, and a module that sends anything but the frames they expect.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>

#include "support/emulator.h"
#include "support/json_tool.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;

const std::string factory_lines =
    "atid:3332\natmy:0\natbd:3\natsl:4086D1E5\natsh:13A200\natch:C\natni: \natee:0\natpl:4\n";
const std::string factory_json = "{\"id\":\"3332\",\"my\":\"0\",\"bd\":\"3\",\"sl\":\"4086D1E5\","
                                 "\"sh\":\"13A200\",\"ch\":\"C\",\"ni\":\" \",\"ee\":\"0\","
                                 "\"pl\":\"4\"}\n";

rfsim::Settings in_api_mode(int ap, int bd = 3) {
  rfsim::Settings settings;
  settings.ap = ap;
  settings.bd = bd;
  return settings;
}

// The module's own summary lines (a modem status at power-up) may come before the answers.
std::string without_summaries(const std::string& transcript) {
  std::string kept;
  std::size_t start = 0;
  while (start < transcript.size()) {
    std::size_t end = transcript.find('\n', start);
    end = end == std::string::npos ? transcript.size() : end + 1;
    if (transcript[start] != '(') kept += transcript.substr(start, end - start);
    start = end;
  }
  return kept;
}

// Nothing but printable text and line ends, whatever the module sent.
bool printable(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char ch) {
    return (ch >= 0x20 && ch <= 0x7e) || ch == '\n' || ch == '\r';
  });
}

struct ModeCase {
  const char* name;
  int ap;
  const char* option;
};

class ApiRun : public testing::TestWithParam<ModeCase> {};

TEST_P(ApiRun, RfqueryShowsAndPrintsWhatCommandModeDoesWithoutGuardTime) {
  Emulator module(in_api_mode(GetParam().ap));
  const test::RunResult api =
      run_program({RFQUERY_PATH, GetParam().option, "--json", module.port(), "3"});
  EXPECT_EQ(api.status, 0) << api.err;
  EXPECT_EQ(without_summaries(api.err), factory_lines);
  EXPECT_EQ(api.out, factory_json);
  EXPECT_TRUE(test::parses_with_json_tool(api.out));
  EXPECT_LT(api.seconds, 1.0) << "no guard time, no +++";
  EXPECT_EQ(module.wire().find("+++"), std::string::npos);
  // "+++" still reaches command mode on a module in API mode: the same object both ways.
  usleep(1'100'000);
  const test::RunResult command = run_program({RFQUERY_PATH, "--json", module.port(), "3"});
  EXPECT_EQ(command.status, 0) << command.err;
  EXPECT_EQ(command.out, api.out);
}

TEST_P(ApiRun, RfconfigQueuesTheFourSettingsAndAppliesThemTogether) {
  Emulator module(in_api_mode(GetParam().ap));
  const test::RunResult run = run_program(
      {RFCONFIG_PATH, GetParam().option, "--json", module.port(), "1234", "1", "2", "3", "3"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(without_summaries(run.err), "atid1234\r\nOK (queued)\natmy1\r\nOK (queued)\n"
                                        "atdl2\r\nOK (queued)\natbd3\r\nOK (queued)\n"
                                        "atac\r\nOK\n");
  EXPECT_EQ(run.out, "{\"id\":\"1234\",\"my\":\"1\",\"dl\":\"2\",\"bd\":\"3\"}\n");
  EXPECT_EQ(module->value("ID"), "1234");
  EXPECT_EQ(module->value("MY"), "1");
  EXPECT_EQ(module->value("DL"), "2");
}

TEST_P(ApiRun, RfsendParsesOrdersRefusesWhatIsNoAtCommandAndHidesKeys) {
  Emulator module(in_api_mode(GetParam().ap));
  const test::RunResult run = run_program({RFSEND_PATH, GetParam().option, "--json", module.port(),
                                           "3", "hello", "atni kitchen", "ATNI", "atky11223344"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(without_summaries(run.err),
            "Not an AT command:hello\natni kitchen\r\nOK\nATNI\r\nkitchen\natky********\r\nOK\n");
  EXPECT_EQ(run.out, "[{\"order\":\"hello\",\"reply\":null},{\"order\":\"atni kitchen\","
                     "\"reply\":\"OK\"},{\"order\":\"ATNI\",\"reply\":\"kitchen\"},"
                     "{\"order\":\"atky********\",\"reply\":\"OK\"}]\n");
  EXPECT_EQ(module->value("NI"), "kitchen");
  // A key is 16 bytes in a frame: the same key, its leading zeros written out.
  EXPECT_EQ(module->key(), std::string(24, '0') + "11223344");
  EXPECT_EQ(module.wire().find("hello"), std::string::npos) << "nothing sent for it";
}

TEST_P(ApiRun, FrameIdsThatLookLikeACarriageReturnOrFlowControlArriveIntact) {
  Emulator module(in_api_mode(GetParam().ap));
  // Frame ids 1 to 20: 0x0D, 0x11 and 0x13 among them.
  std::vector<std::string> argv = {RFSEND_PATH, GetParam().option, module.port(), "3"};
  std::string expected;
  for (int i = 0; i < 20; ++i) {
    argv.push_back("atid");
    expected += "atid\r\n3332\n";
  }
  const test::RunResult run = run_program(argv);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(without_summaries(run.err), expected);
}

TEST_P(ApiRun, NodeDiscoveryGivesTheSameRecordsAsCommandMode) {
  rfsim::Settings settings = in_api_mode(GetParam().ap);
  settings.nodes = 2;
  Emulator module(settings);
  const test::RunResult api =
      run_program({RFSEND_PATH, GetParam().option, "--json", module.port(), "3", "atnd", "atid"});
  EXPECT_EQ(api.status, 0) << api.err;
  EXPECT_EQ(api.out, "[{\"order\":\"atnd\",\"reply\":[{\"my\":\"1\",\"sh\":\"13A200\","
                     "\"sl\":\"40B00001\",\"db\":\"25\",\"ni\":\"NODE1\"},{\"my\":\"2\","
                     "\"sh\":\"13A200\",\"sl\":\"40B00002\",\"db\":\"26\",\"ni\":\"NODE2\"}]},"
                     "{\"order\":\"atid\",\"reply\":\"3332\"}]\n");
  usleep(1'100'000);
  const test::RunResult command =
      run_program({RFSEND_PATH, "--wait", "--json", module.port(), "3", "atnd", "atid"});
  EXPECT_EQ(command.out, api.out);
  // Command mode shows the read of NT that comes first; API mode's read is a frame, not shown.
  const std::string before_nd = "+++\nOK\natnt\r\n19\n";
  ASSERT_TRUE(command.err.starts_with(before_nd)) << command.err;
  EXPECT_EQ(without_summaries(api.err).substr(0, 40), command.err.substr(before_nd.size(), 40))
      << "the same records, line by line, after command mode's +++, OK and NT";
}

TEST_P(ApiRun, AnErrorStatusEndsWith3AndItsValueIsNull) {
  rfsim::Settings settings = in_api_mode(GetParam().ap);
  settings.error_command = "MY";
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFQUERY_PATH, GetParam().option, "--json", "-p", "id,my", module.port(), "3"});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(without_summaries(run.err), "atid:3332\natmy:ERROR\n");
  EXPECT_EQ(run.out, "{\"id\":\"3332\",\"my\":null}\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, ApiRun,
                         testing::Values(ModeCase{"Ap1", 1, "--api"},
                                         ModeCase{"Ap2", 2, "--api=escaped"}),
                         test::ByName());

TEST(ApiAuto, FindsAModuleAt1200BitPerSecondInWellUnderASecond) {
  Emulator module(in_api_mode(1, 0));
  const test::RunResult run = run_program({RFQUERY_PATH, "--api", "--json", module.port(), "auto"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Found the module at 1200 bit/s (speed_mode 0)\n"), std::string::npos);
  std::string at_1200 = factory_json;
  at_1200.replace(at_1200.find("\"bd\":\"3\""), 8, "\"bd\":\"0\"");
  EXPECT_EQ(run.out, at_1200);
  // The search, then nine reads at 1200 bit/s (about 1 s on the line by themselves).
  EXPECT_LT(run.seconds, 3.0);
}

TEST(ApiSilence, AModuleInCommandModeOnlyEndsWith4) {
  Emulator module; // transparent mode: the frames go out over the air, nothing answers
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--api", "--timeout", "300", module.port(), "3"});
  EXPECT_EQ(run.status, 4);
  EXPECT_NE(run.err.find("No answer from the module on " + module.port()), std::string::npos);
  EXPECT_TRUE(printable(run.err));
}

struct HintCase {
  const char* name;
  const char* option;
  const char* ap;
};

class ApiSilenceHint : public testing::TestWithParam<HintCase> {};

// The line after "No answer": the AP the option needs, and how to set it.
TEST_P(ApiSilenceHint, NamesTheApTheModuleNeedsAndHowToSetIt) {
  Emulator module;
  const test::RunResult run =
      run_program({RFSEND_PATH, GetParam().option, "--timeout", "300", module.port(), "3", "atid"});
  EXPECT_EQ(run.status, 4);
  const std::string ap = GetParam().ap;
  const std::string silence = "No answer from the module on " + module.port() + " at 9600 bit/s\n" +
                              std::string(GetParam().option) + " needs a module with AP=" + ap +
                              ": set it with rfsend --wait " + module.port() + " 3 atap" + ap +
                              " atwr; at another speed, speed_mode auto finds it\n";
  EXPECT_TRUE(run.err.ends_with(silence)) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Modes, ApiSilenceHint,
                         testing::Values(HintCase{"Frames", "--api", "1"},
                                         HintCase{"EscapedFrames", "--api=escaped", "2"}),
                         test::ByName());

// A module that answers each frame with whatever `reply` makes of its frame id: the frames a
// real module sends, and the bytes a broken one or line noise does.
class HostileModule {
public:
  explicit HostileModule(std::string (*reply)(unsigned char frame_id, const std::string& command,
                                              std::mt19937& random))
      : reply_(reply) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    port_ = name;
    // Held open, so that the master never sees a hang-up between the tool's opens.
    slave_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    thread_ = std::thread([this] { run(); });
  }
  ~HostileModule() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(slave_);
    close(master_);
  }
  HostileModule(const HostileModule&) = delete;
  HostileModule& operator=(const HostileModule&) = delete;
  const std::string& port() const { return port_; }

private:
  void run() {
    std::mt19937 random(7);
    std::string heard;
    while (!stop_) {
      pollfd watch{master_, POLLIN, 0};
      if (poll(&watch, 1, 20) <= 0 || (watch.revents & POLLIN) == 0) continue;
      char buffer[256];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) continue;
      heard.append(buffer, static_cast<std::size_t>(got));
      // Each AT command frame from the tool: 7E, length, 08 or 09, its frame id, two letters.
      for (std::size_t at = heard.find('\x7e'); at != std::string::npos && at + 6 < heard.size();
           at = heard.find('\x7e', at + 1)) {
        const std::string out =
            reply_(static_cast<unsigned char>(heard[at + 4]), heard.substr(at + 5, 2), random);
        if (write(master_, out.data(), out.size()) < 0) break;
        heard.erase(0, at + 7);
        at = 0;
      }
    }
  }

  std::string (*reply_)(unsigned char, const std::string&, std::mt19937&);
  int master_ = -1;
  int slave_ = -1;
  std::string port_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// An AT command response frame for `frame_id` and `command`: 88, id, the two letters, status
// OK, the value 33 32; as it goes on the line.
std::string response(unsigned char frame_id, const std::string& command,
                     unsigned char checksum_fix = 0) {
  std::string data = std::string("\x88", 1) + static_cast<char>(frame_id) + command +
                     std::string("\x00\x33\x32", 3);
  unsigned sum = 0;
  for (const char ch : data)
    sum += static_cast<unsigned char>(ch);
  const auto checksum = static_cast<char>((0xFF - (sum & 0xFF)) ^ checksum_fix);
  return std::string("\x7e\x00", 2) + static_cast<char>(data.size()) + data + checksum;
}

std::string random_bytes(std::mt19937& random, std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i)
    bytes += static_cast<char>(random() & 0xFF);
  return bytes;
}

struct HostileCase {
  const char* name;
  std::string (*reply)(unsigned char, const std::string&, std::mt19937&);
  int status;
};

class ApiHostile : public testing::TestWithParam<HostileCase> {};

TEST_P(ApiHostile, NeverPrintsRawBytesAndEndsWithTheRightStatus) {
  HostileModule module(GetParam().reply);
  const test::RunResult run = run_program(
      {RFQUERY_PATH, "--api", "--json", "--timeout", "1000", "-p", "id,my", module.port(), "3"});
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  EXPECT_TRUE(printable(run.err)) << run.err;
  EXPECT_FALSE(run.timed_out);
  if (run.status == 0) {
    EXPECT_EQ(run.out, "{\"id\":\"3332\",\"my\":\"3332\"}\n");
  }
}

using Reply = std::string (*)(unsigned char, const std::string&, std::mt19937&);

std::string random_reply(unsigned char, const std::string&, std::mt19937& random) {
  return random_bytes(random, 200);
}
std::string truncated_reply(unsigned char id, const std::string& command, std::mt19937&) {
  return response(id, command).substr(0, 6);
}
std::string longest_length_reply(unsigned char, const std::string&, std::mt19937& random) {
  return std::string("\x7e\xff\xff", 3) + random_bytes(random, 100);
}
std::string bad_checksum_reply(unsigned char id, const std::string& command, std::mt19937&) {
  return response(id, command, 0x01);
}
std::string wrong_id_reply(unsigned char id, const std::string& command, std::mt19937&) {
  return response(static_cast<unsigned char>(id + 1), command);
}
std::string wrong_command_reply(unsigned char id, const std::string&, std::mt19937&) {
  return response(id, "XX");
}
// Noise, a frame that claims 64 KiB, answers to another id, with a bad checksum and for
// another command, then the answer.
std::string garbage_around_reply(unsigned char id, const std::string& command,
                                 std::mt19937& random) {
  return random_bytes(random, 40) + std::string("\x7e\xff\xff", 3) +
         response(static_cast<unsigned char>(id + 7), command) + response(id, command, 0x10) +
         response(id, "XX") + response(id, command) + random_bytes(random, 40);
}

// A stray start byte and the high byte of a length right before the answer: the length then
// reads the answer's own start byte, and a frame of 126 bytes would never come.
std::string stray_start_reply(unsigned char id, const std::string& command, std::mt19937&) {
  return std::string("\x7e\x00", 2) + response(id, command);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ApiHostile,
    testing::Values(HostileCase{"RandomBytes", random_reply, 4},
                    HostileCase{"TruncatedFrame", truncated_reply, 4},
                    HostileCase{"LongestLength", longest_length_reply, 4},
                    HostileCase{"BadChecksum", bad_checksum_reply, 4},
                    HostileCase{"WrongFrameId", wrong_id_reply, 4},
                    HostileCase{"WrongCommand", wrong_command_reply, 4},
                    HostileCase{"GarbageAroundTheAnswer", garbage_around_reply, 0},
                    HostileCase{"StrayStartBeforeTheAnswer", stray_start_reply, 0}),
    test::ByName());

} // namespace

namespace {

// In API mode a status byte says how the module took a command: a value that reads "ERROR" is
// a value, and the run went well.
TEST(ApiModeAnswers, AValueThatReadsErrorIsAValue) {
  Emulator module(in_api_mode(1, 7));
  const test::RunResult set = run_program({RFSEND_PATH, "--api", module.port(), "7", "atniERROR"});
  ASSERT_EQ(set.status, 0) << set.err;
  const test::RunResult read =
      run_program({RFQUERY_PATH, "--api", "--json", "--param", "ni,id", module.port(), "7"});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "{\"ni\":\"ERROR\",\"id\":\"3332\"}\n");
}

} // namespace

namespace {

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

// A frame on the line around `data`, in AP=1.
std::string frame_of(const std::string& data) {
  unsigned sum = 0;
  for (const char ch : data)
    sum += static_cast<unsigned char>(ch);
  return std::string("\x7e\x00", 2) + static_cast<char>(data.size()) + data +
         static_cast<char>(0xFF - (sum & 0xFF));
}

// ND's records, one frame per node, and then nothing: a module that leaves out the closing
// empty response. NT is read first and answered 0A (1 s).
std::string discovery_without_end(unsigned char id, const std::string& command, std::mt19937&) {
  const std::string head = std::string("\x88", 1) + static_cast<char>(id) + command;
  if (command == "NT") return frame_of(head + std::string("\x00\x0a", 2));
  if (command != "ND") return frame_of(head + std::string("\x00\x33\x32", 3));
  std::string records;
  for (const char node : {'\x01', '\x02'}) {
    records += frame_of(head + std::string("\x00\x00", 2) + node +
                        std::string("\x00\x13\xa2\x00\x40\xb0\x00", 7) + node + "\x28" + "NODE" +
                        static_cast<char>('0' + node) + std::string("\x00", 1));
  }
  return records;
}

TEST(ApiDiscovery, KeepsTheRecordsThatCameWhenTheEndIsMissing) {
  HostileModule module(discovery_without_end);
  const test::RunResult run =
      run_program({RFSEND_PATH, "--api", "--json", "--timeout", "300", module.port(), "3", "atnd"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "[{\"order\":\"atnd\",\"reply\":[{\"my\":\"1\",\"sh\":\"13A200\","
                     "\"sl\":\"40B00001\",\"db\":\"28\",\"ni\":\"NODE1\"},{\"my\":\"2\","
                     "\"sh\":\"13A200\",\"sl\":\"40B00002\",\"db\":\"28\",\"ni\":\"NODE2\"}]}]\n");
  EXPECT_NE(run.err.find("(the module did not end the discovery"), std::string::npos) << run.err;
}

// At 1200 bit/s twenty records take longer on the line than NT: the wait counts from the last
// one that came, and the next order gets its own answer.
TEST(ApiDiscovery, WaitsForRecordsThatTakeLongerOnTheLineThanNt) {
  rfsim::Settings settings = in_api_mode(1, 0);
  settings.nodes = 20;
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFSEND_PATH, "--api", "--json", module.port(), "0", "atnd", "atid"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(count_of(run.out, "\"ni\":\"NODE"), 20U) << run.out;
  EXPECT_TRUE(run.out.ends_with("{\"order\":\"atid\",\"reply\":\"3332\"}]\n")) << run.out;
}

// Speed mode auto probes with queued frames: a probe applies nothing another run left queued.
TEST(ApiAuto, ProbesWithQueuedFramesOnly) {
  Emulator module(in_api_mode(1, 3));
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--api", "-p", "id", module.port(), "auto"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string wire = module.wire();
  EXPECT_EQ(wire.find(std::string("\x7e\x00\x04\x08", 4)), std::string::npos)
      << "an AT command frame that applies";
}

// A module slower than the quick probe is found with the run's timeout.
TEST(ApiAuto, FindsASlowModuleWithinTheTimeout) {
  rfsim::Settings settings = in_api_mode(1, 3);
  settings.answer_delay = std::chrono::milliseconds(150);
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--api", "--timeout", "5000", "-p", "id", module.port(), "auto"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Found the module at 9600 bit/s"), std::string::npos) << run.err;
}

} // namespace
