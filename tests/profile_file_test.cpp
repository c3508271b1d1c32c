// rfquery --save writes a profile as a safe tool writes a file: a temporary file of its own in
// the target's folder, written whole and renamed onto it; what is no regular file is refused
// before anything is sent. And --remote all --save, into a folder or onto standard output.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/emulator.h"
#include "support/json_tool.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;
namespace fs = std::filesystem;

// A folder of the test's own, empty.
std::string folder(const std::string& name) {
  const std::string path =
      testing::TempDir() + "profile-file-" + std::to_string(getpid()) + "-" + name;
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

std::string file_text(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A fast module, so that a save takes about the guard time.
rfsim::Settings fast_module(const std::string& ni = " ") {
  rfsim::Settings settings;
  settings.bd = 7;
  settings.ni = ni;
  return settings;
}

// Only the profile is left in the folder: no temporary file stays behind.
std::vector<std::string> names_in(const std::string& path) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(path))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ProfileFile, APlantedPartSymlinkIsNeverFollowed) {
  Emulator module(fast_module());
  const std::string dir = folder("planted");
  const std::string victim = dir + "/victim";
  std::ofstream(victim) << "keep\n";
  fs::create_symlink(victim, dir + "/p.json.part");
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--save", dir + "/p.json", module.port(), "7"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(file_text(victim), "keep\n");
  EXPECT_TRUE(fs::is_symlink(dir + "/p.json.part"));
  EXPECT_TRUE(test::parses_with_json_tool(file_text(dir + "/p.json")));
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"p.json", "p.json.part", "victim"}));
}

// Two saves onto one name at once: the file is then one of the two profiles, whole.
TEST(ProfileFile, TwoSavesAtOnceLeaveOneWholeProfile) {
  Emulator hall(fast_module("hall"));
  Emulator roof(fast_module("roof"));
  const std::string dir = folder("two");
  const std::string path = dir + "/p.json";
  for (int round = 0; round < 3; ++round) {
    test::Running one({RFQUERY_PATH, "--save", path, hall.port(), "7"});
    test::Running other({RFQUERY_PATH, "--save", path, roof.port(), "7"});
    const test::RunResult first = one.finish();
    const test::RunResult second = other.finish();
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(second.status, 0) << second.err;
    const std::string text = file_text(path);
    EXPECT_TRUE(test::parses_with_json_tool(text));
    EXPECT_TRUE(text.find("\"ni\": \"hall\"") != std::string::npos ||
                text.find("\"ni\": \"roof\"") != std::string::npos)
        << text;
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"p.json"}));
  }
}

TEST(ProfileFile, ASavedFileTakesTheModeOfTheOneItReplaces) {
  Emulator module(fast_module());
  const std::string path = folder("mode") + "/p.json";
  std::ofstream(path) << "old\n";
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(run_program({RFQUERY_PATH, "--save", path, module.port(), "7"}).status, 0);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640U);
}

struct NoFile {
  const char* name;
  // Makes the target at `path`; false when the test cannot (a device without root).
  bool (*make)(const std::string& path);
  const char* kind; // as the message says it
};

class NotARegularFile : public testing::TestWithParam<NoFile> {};

TEST_P(NotARegularFile, IsRefusedWithStatusTwoBeforeAnythingIsSent) {
  Emulator module(fast_module());
  const std::string path = folder(GetParam().name) + "/target";
  if (!GetParam().make(path)) GTEST_SKIP() << "cannot make " << GetParam().kind;
  struct stat before {};
  ASSERT_EQ(lstat(path.c_str(), &before), 0);
  const test::RunResult run = run_program({RFQUERY_PATH, "--save", path, module.port(), "7"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "Unable to write the profile " + path + " - it is " + GetParam().kind +
                         ", not a regular file\n");
  EXPECT_EQ(module.wire(), "");
  struct stat after {};
  ASSERT_EQ(lstat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotARegularFile,
    testing::Values(
        NoFile{"Fifo", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; },
               "a FIFO"},
        NoFile{"Folder", [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; },
               "a folder"},
        // The null device's own numbers, made in the test's folder: nothing of the machine's.
        NoFile{"Device",
               [](const std::string& path) {
                 return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
               },
               "a device"}),
    [](const testing::TestParamInfo<NoFile>& param) { return std::string(param.param.name); });

rfsim::Settings network(int nodes) {
  rfsim::Settings settings = fast_module();
  settings.ap = 1;
  settings.nodes = nodes;
  return settings;
}

// --remote all --save -: one JSON object keyed by address, each value a node's profile.
TEST(ProfileFile, EveryNodeOnStandardOutputIsOneObjectKeyedByAddress) {
  Emulator module(network(2));
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--remote", "all", "--save", "-", module.port(), "7"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(test::parses_with_json_tool(run.out));
  EXPECT_EQ(run.out.rfind("{\n\"0013A20040B00001\": {\n  \"format\": \"rftools-profile\",", 0), 0U)
      << run.out;
  const std::size_t second = run.out.find("\"0013A20040B00002\": {\n  \"format\"");
  EXPECT_NE(second, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"ni\": \"NODE2\"", second), std::string::npos) << run.out;
}

TEST(ProfileFile, EveryNodeIntoAFileIsAUsageErrorThatAsksForAFolder) {
  Emulator module(network(2));
  const std::string path = folder("every") + "/all.json";
  std::ofstream(path) << "old\n";
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--remote", "all", "--save", path, module.port(), "7"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "Unable to write profiles into " + path +
                         " - it is no folder: give --remote all --save a folder, one profile "
                         "a node, or - for standard output\n");
  EXPECT_EQ(file_text(path), "old\n");
  EXPECT_EQ(module.wire(), "");
}

} // namespace
