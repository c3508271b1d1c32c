// Files and names as a hostile hand or a crash leaves them: a backup whose NI holds terminal
// controls, one that names a node twice, a node named by the factory NI, a save killed before
// its rename; and the few lines a quiet run over unreachable nodes says.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/emulator.h"
#include "support/network_settings.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;
namespace fs = std::filesystem;

// Settings from test::api_network with only the radio delay changed. The caller gets its own copy
// and may change it further before it builds the Emulator, as the test of unreachable nodes does.
rfsim::Settings network(int nodes) {
  rfsim::Settings settings = test::api_network(nodes);
  settings.radio_delay = std::chrono::milliseconds(5);
  return settings;
}

// An empty directory for one test. The process id keeps test processes that run at the same time
// apart, and leftovers under the same path go first, since some tests compare the full list of
// names in it. Within one process each caller needs a name of its own: a second call with the same
// name would wipe the first directory.
std::string folder(const std::string& name) {
  const std::string path =
      testing::TempDir() + "hostile-files-" + std::to_string(getpid()) + "-" + name;
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

// A file that can't be opened gives an empty string and no failure here; where the text goes on to
// replaced(), the missing piece is reported there.
std::string file_text(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The temporary stream is destroyed at the end of the statement, so the text is flushed and the
// file closed before a tool is started on it. Earlier content is overwritten.
void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Replaces the first occurrence only. When `from` is missing, the test is marked as failed and the
// text comes back unchanged; it takes an EXPECT because an ASSERT can't be used in a function that
// returns a value.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from << " in " << text;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

// The first control character in `text` that a terminal would act on (C0 but the line end,
// DEL, C1 as UTF-8), as its place; npos when there is none.
std::size_t raw_control(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for controls below 0x20,
    // so every UTF-8 name would be reported.
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7f) return i;
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8: the CSI U+009B is C2 9B and is found, while C2
    // A0, a no-break space, is not. A C2 at the very end has no second byte to look at.
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return i;
  }
  return std::string::npos;
}

// The names are sorted because a directory is listed in no particular order. Names with a leading
// dot are included, which holds_hidden_file() needs; the iterator itself leaves out "." and "..",
// which would otherwise always look like hidden files.
std::vector<std::string> names_in(const std::string& path) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(path))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A network.json of the local module and `nodes`, each an address and an NI as JSON text.
std::string network_json(const std::vector<std::pair<std::string, std::string>>& nodes) {
  std::string text = "{\"format\":\"rftools-network\",\"version\":1,\"local\":"
                     "\"0013A2004086D1E5\",\"nodes\":[";
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    text += std::string(i == 0 ? "\n" : ",\n") + "{\"address\":\"" + nodes[i].first +
            "\",\"ni\":\"" + nodes[i].second + "\"}";
  }
  return text + "]}\n";
}

TEST(HostileFiles, ABackupsNiReachesTheTerminalEscaped) {
  Emulator module(network(2));
  const std::string dir = folder("escaped");
  // A real backup comes first because the restore below needs the profile file of node
  // 0013A20040B00002; only network.json is then overwritten.
  ASSERT_EQ(run_program({RFNET_PATH, "-q", "backup", module.port(), "7", dir}).status, 0);
  // ESC, BEL and CSI as one C1 character: each would act on a terminal.
  write_file(dir + "/network.json",
             network_json({{"0013A20040B00001", "NODE1"},
                           {"0013A20040B00002", "\\u001b[2J\\u0007N\\u009b2J"},
                           {"0013A20040B00009", "\\u001b]0;x\\u0007"}}));
  const test::RunResult check = run_program({RFNET_PATH, "-q", "check", module.port(), "7", dir});
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_EQ(check.out, "Missing: Node 0013A20040B00009 \"\\u001B]0;x\\u0007\"\n");
  EXPECT_EQ(raw_control(check.out + check.err), std::string::npos) << check.out << check.err;

  const std::string profile = dir + "/0013A20040B00002.json";
  // The changed value gives the restore a difference to write, from the module's 4 to the
  // profile's 1, so that it prints the node's heading with the hostile NI.
  write_file(profile, replaced(file_text(profile), "\"pl\": \"4\"", "\"pl\": \"1\""));
  const test::RunResult restore =
      run_program({RFNET_PATH, "-q", "restore", module.port(), "7", dir, "0013A20040B00002"});
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_NE(restore.err.find("Node 0013A20040B00002 \"\\u001B[2J\\u0007N\\u009B2J\"\n"
                             "pl: \"4\" -> \"1\"\n"),
            std::string::npos)
      << restore.err;
  EXPECT_EQ(raw_control(restore.out + restore.err), std::string::npos) << restore.err;
}

TEST(HostileFiles, AProfileFileWithAControlAfterABackslashIsNamedEscaped) {
  Emulator module;
  const std::string path = folder("backslash") + "/p.json";
  write_file(path, "{\"format\":\"rftools-profile\",\"version\":1,\"identity\":{},"
                   "\"parameters\":{\"ni\":\"\\\x1b[2J\"}}");
  const test::RunResult run = run_program({RFCONFIG_PATH, "--load", path, module.port(), "3"});
  EXPECT_EQ(run.status, 2);
  // Columns count from 1: the backslash is at 75 and the ESC byte at 76. The message gives the
  // byte as a number, so the control itself does not reach the terminal.
  EXPECT_EQ(run.err, path + ":1:76: unknown escape \\ before byte 0x1B\n");
  EXPECT_EQ(module.wire(), "");
}

struct TwiceCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> nodes;
  std::string message; // after "The backup's DIR/network.json "
};

class DuplicatedAddress : public testing::TestWithParam<TwiceCase> {};

TEST_P(DuplicatedAddress, IsRefusedByNameBeforeAnythingIsSent) {
  Emulator module(network(2));
  const std::string dir = folder(std::string("twice-") + GetParam().name);
  // The directory holds network.json alone, without any profile, so the refusal must come from
  // that file's list of nodes.
  write_file(dir + "/network.json", network_json(GetParam().nodes));
  for (const char* command : {"check", "restore"}) {
    const test::RunResult run =
        run_program({RFNET_PATH, "--json", command, module.port(), "7", dir});
    EXPECT_EQ(run.status, 2) << command << ": " << run.err;
    EXPECT_EQ(run.err, "The backup's " + dir + "/network.json " + GetParam().message + "\n")
        << command;
    EXPECT_EQ(run.out, "") << command;
  }
  // The wire holds what both commands sent, so one look after the loop covers check and restore.
  EXPECT_EQ(module.wire(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DuplicatedAddress,
    testing::Values(TwiceCase{"Node",
                              {{"0013A20040B00001", "NODE1"},
                               {"0013A20040B00002", "NODE2"},
                               {"0013A20040B00001", "other"}},
                              "names the node 0013A20040B00001 twice (lines 2 and 4)"},
                    // Hex digits in either case are one address.
                    TwiceCase{"InAnotherCase",
                              {{"0013A20040B0000A", "NODE1"}, {"0013a20040b0000a", "NODE2"}},
                              "names the node 0013A20040B0000A twice (lines 2 and 3)"},
                    TwiceCase{"Local",
                              {{"0013A2004086D1E5", "NODE1"}},
                              "names the local module 0013A2004086D1E5 as a node too (line 2)"}),
    [](const testing::TestParamInfo<TwiceCase>& param) { return param.param.name; });

// An unreachable node's every request fails; a quiet run says so once for the node.
TEST(HostileFiles, AQuietRunSaysOneLineForEachUnreachableNode) {
  rfsim::Settings settings = network(3);
  // Nodes are numbered from 1, so those whose addresses end in 1 and 3 fail while node 2 still
  // answers.
  settings.unreachable = {1, 3};
  Emulator module(settings);
  const std::string dir = folder("quiet");
  const test::RunResult backup = run_program({RFNET_PATH, "-q", "backup", module.port(), "7", dir});
  EXPECT_EQ(backup.status, 4) << backup.err;
  for (const char* address : {"0013A20040B00001", "0013A20040B00003"}) {
    EXPECT_EQ(count_of(backup.err, std::string("No answer from the remote module ") + address +
                                       " - the transmission failed\n"),
              1U)
        << backup.err;
  }
  // The total of 2 rules out a further line in other words for the same nodes, or one for node 2,
  // which the counts per address would miss.
  EXPECT_EQ(count_of(backup.err, "No answer from the remote module"), 2U) << backup.err;
  const test::RunResult query =
      run_program({RFQUERY_PATH, "-q", "--remote", "0013A20040B00001", module.port(), "7"});
  EXPECT_EQ(query.status, 4);
  EXPECT_EQ(query.err,
            "No answer from the remote module 0013A20040B00001 - the transmission failed\n");
}

TEST(HostileFiles, RestoreOntoANewModuleNamesItByItsOwnNi) {
  Emulator module(network(2));
  const std::string dir = folder("onto");
  ASSERT_EQ(run_program({RFNET_PATH, "-q", "backup", module.port(), "7", dir}).status, 0);
  const test::RunResult run = run_program({RFNET_PATH, "restore", module.port(), "7", dir,
                                           "0013A20040B00001", "--onto", "0013A20040B00002"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The heading must show the NI that the target had before the restore, NODE2, although the same
  // run then changes it to NODE1.
  EXPECT_NE(run.err.find("Node 0013A20040B00002 \"NODE2\"\nmy: \"2\" -> \"1\"\n"
                         "ni: \"NODE2\" -> \"NODE1\"\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("\"\""), std::string::npos) << run.err;
}

TEST(HostileFiles, TheFactoryNiOfOneBlankNamesANode) {
  Emulator module(network(3));
  const std::string profile = folder("blank") + "/blank.json";
  write_file(profile, "{\"format\":\"rftools-profile\",\"version\":1,\"identity\":"
                      "{\"hv\":\"1744\"},\"parameters\":{\"ni\":\" \"}}");
  ASSERT_EQ(
      run_program({RFCONFIG_PATH, "--remote", "2", "--load", profile, module.port(), "7"}).status,
      0);
  // The module addressed as 2 now has a single blank as its NI. Finding it by "ni: " and reading
  // back my as 2 shows that the blank after the colon was kept as the name.
  const test::RunResult query =
      run_program({RFQUERY_PATH, "--json", "-p", "my", "--remote", "ni: ", module.port(), "7"});
  EXPECT_EQ(query.status, 0) << query.err;
  EXPECT_EQ(query.out, "{\"my\":\"2\"}\n");
  // Only the factory NI starts with a blank: two blanks are no NI.
  EXPECT_EQ(run_program({RFQUERY_PATH, "--remote", "ni:  ", module.port(), "7"}).status, 2);
}

// Whether `dir` holds a hidden file, such as a save's temporary file.
bool holds_hidden_file(const std::string& dir) {
  for (const std::string& name : names_in(dir)) {
    if (name.starts_with(".")) return true;
  }
  return false;
}

// Looks every 10 ms and checks the time only after a look that found nothing, so a file that
// appears during the last sleep still counts.
bool hidden_file_within(const std::string& dir, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!holds_hidden_file(dir)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(HostileFiles, ASaveClearsTheTemporaryFileThatAKilledSaveLeft) {
  rfsim::Settings settings;
  settings.bd = 7;
  Emulator module(settings);
  const std::string dir = folder("killed");
  const std::string path = dir + "/p.json";
  {
    // Without --wait a run takes 2.5 s, and its temporary file is there from the start.
    test::Running killed({RFQUERY_PATH, "--save", path, module.port(), "7"});
    // The kill must wait for the temporary file: a run killed before it made one would leave
    // nothing for the next save to clear.
    ASSERT_TRUE(hidden_file_within(dir, std::chrono::seconds(10)));
    // SIGKILL can't be caught, so the tool has no chance to remove the file itself.
    killed.signal(SIGKILL);
    EXPECT_EQ(killed.finish().signal, SIGKILL);
  }
  ASSERT_TRUE(holds_hidden_file(dir)) << "the kill leaves the temporary file";
  const test::RunResult next =
      run_program({RFQUERY_PATH, "--wait", "--save", path, module.port(), "7"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"p.json"}));
}

TEST(HostileFiles, ASaveLeavesTheTemporaryFileOfARunStillGoing) {
  rfsim::Settings silent;
  silent.bd = 7;
  silent.answer_limit = 0;
  // Two modules let both runs go on at once, each on its own port, while they save to the same
  // path.
  Emulator slow(silent);
  rfsim::Settings settings;
  settings.bd = 7;
  Emulator fast(settings);
  const std::string dir = folder("going");
  const std::string path = dir + "/p.json";
  // The silent module holds the first run in its wait for an OK to "+++" for 8 s.
  test::Running going(
      {RFQUERY_PATH, "--wait", "--timeout", "8000", "--save", path, slow.port(), "7"});
  ASSERT_TRUE(hidden_file_within(dir, std::chrono::seconds(10)));
  const test::RunResult other =
      run_program({RFQUERY_PATH, "--wait", "--save", path, fast.port(), "7"});
  EXPECT_EQ(other.status, 0) << other.err;
  // Only while the first run is alive does the next check mean anything: an ended run's temporary
  // file may rightly be gone.
  EXPECT_FALSE(going.ended()) << "the run to hold its file ended too soon";
  EXPECT_TRUE(holds_hidden_file(dir)) << "the running save's file stays";
  EXPECT_EQ(going.finish().status, 4);
  // The first run's temporary file goes with it when it ends, even with status 4, and p.json is
  // the only name left.
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"p.json"}));
}

} // namespace
