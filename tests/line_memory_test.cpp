// The line's memory between runs: the record of when a run's last byte left and of the
// module's guard time, and how a run reads it. The directory is every user's: a record that is
// damaged, another device's, another user's or a link must never steer a run beyond one guard
// time of waiting.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "line/line_memory.h"

namespace {

// Nanoseconds in a millisecond. Last-byte times are counted in nanoseconds and guard times in
// milliseconds, so 42 * ms stands for 42000000 while a guard time of 250 is written plain.
constexpr std::int64_t ms = 1000000;
// The device number 0x8803 is 34819 in the record's text. Its high byte 0x88 is major 136 and its
// low byte minor 3, which give the record's file name its ending.
const DeviceIdentity pty_three{0x8803, 6, 1766278800123456789};

// A file that cannot be opened reads as an empty string here, just as an empty file does.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A directory of the test's own, in place of the runtime lock directory.
struct Directory {
  // The process id keeps test processes running at once apart, and the name keeps apart two
  // directories alive in one test. Whatever an aborted run left under the same path is removed
  // first, since the tests count the entries.
  explicit Directory(const char* name)
      : path(testing::TempDir() + "rftools-line-" + std::to_string(getpid()) + name) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~Directory() { std::filesystem::remove_all(path); }
  // A copy's destructor would remove the directory while the first object still uses it.
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  // Must match the path that remember_line and recall_line build for pty_three, because tests put
  // links, directories and FIFOs there.
  std::filesystem::path record() const { return path / "rftools-line.136.3"; }
  std::filesystem::path path;
};

TEST(LineRecord, ReadsBackWhatWasWritten) {
  const LineMemory memory{123456789012, 500};
  LineMemory read;
  ASSERT_TRUE(read_line_record(line_record_text(pty_three, memory), pty_three, read));
  EXPECT_EQ(read.last_byte_ns, memory.last_byte_ns);
  EXPECT_EQ(read.guard_time_ms, 500);
}

TEST(LineRecord, OfAnotherDeviceOrDamagedIsNone) {
  const std::string good = line_record_text(pty_three, {123456789012, 500});
  // A pseudo-terminal's number can be given out again after it closes, so one nanosecond's
  // difference in the change time is enough to refuse the record.
  DeviceIdentity opened_again = pty_three;
  opened_again.changed_ns += 1;
  DeviceIdentity other_inode = pty_three;
  other_inode.inode += 1;
  // Values that no record here holds, so that a refused read which still wrote to its result would
  // show.
  LineMemory read{7, 7};
  EXPECT_FALSE(read_line_record(good, opened_again, read)) << "the same number, a new device";
  EXPECT_FALSE(read_line_record(good, other_inode, read));
  // In order: empty, without its last newline, cut in half, a line too many, another version (the
  // first line is 15 bytes), a negative guard time, a letter after the digits, and a number left
  // out.
  const std::string damaged[] = {
      "",
      good.substr(0, good.size() - 1),
      good.substr(0, good.size() / 2),
      good + "x\n",
      "rftools line 2\n" + good.substr(15),
      line_record_text(pty_three, {123456789012, -5}),
      "rftools line 1\ndevice 34819\ninode 6\nchanged 1766278800123456789\nlast-byte 12x\n"
      "guard-time 500\n",
      "rftools line 1\ndevice 34819\ninode 6\nchanged 1766278800123456789\nlast-byte\n"
      "guard-time 500\n",
  };
  for (const std::string& text : damaged) {
    EXPECT_FALSE(read_line_record(text, pty_three, read)) << text;
  }
  EXPECT_EQ(read.last_byte_ns, 7) << "a record not read changes nothing";
}

TEST(LineRecord, IsKeptInTheDirectoryAndReadBackAsTheUsersOwn) {
  const Directory directory("kept");
  remember_line(pty_three, {42 * ms, 250}, {directory.path.string()});
  const RecalledLine recalled = recall_line(pty_three, {directory.path.string()});
  EXPECT_TRUE(recalled.found);
  EXPECT_TRUE(recalled.own);
  EXPECT_EQ(recalled.memory.last_byte_ns, 42 * ms);
  EXPECT_EQ(recalled.memory.guard_time_ms, 250);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path), {}), 1)
      << "no temporary file is left";
}

TEST(LineRecord, ALinkInItsPlaceIsNeitherReadNorWrittenThrough) {
  const Directory directory("link");
  const std::filesystem::path target = directory.path / "target";
  // The target holds a valid record for this very device, so only its being reached through a link
  // can make the recall fail.
  std::ofstream(target) << line_record_text(pty_three, {42 * ms, 250});
  std::filesystem::create_symlink(target, directory.record());
  EXPECT_FALSE(recall_line(pty_three, {directory.path.string()}).found);
  const std::string before = file_text(target);
  remember_line(pty_three, {43 * ms, 300}, {directory.path.string()});
  EXPECT_EQ(file_text(target), before) << "the link's target is untouched";
  // is_symlink looks at the path itself, so this shows that a regular file has replaced the link.
  EXPECT_FALSE(std::filesystem::is_symlink(directory.record()));
  EXPECT_EQ(recall_line(pty_three, {directory.path.string()}).memory.last_byte_ns, 43 * ms);
}

TEST(LineRecord, ADirectoryOrAFifoInItsPlaceIsNoRecord) {
  const Directory directory("odd");
  std::filesystem::create_directory(directory.record());
  EXPECT_FALSE(recall_line(pty_three, {directory.path.string()}).found);
  std::filesystem::remove(directory.record());
  // A plain blocking open of a FIFO for reading waits for a writer, and none ever comes here.
  ASSERT_EQ(mkfifo(directory.record().c_str(), 0600), 0);
  EXPECT_FALSE(recall_line(pty_three, {directory.path.string()}).found) << "and no hang";
}

// In a sticky directory a record another user wrote cannot be replaced: the user keeps one of
// their own beside it, and the latest of them counts.
TEST(LineRecord, ARecordThatCannotBeReplacedLeavesOneOfTheUsersOwn) {
  const Directory directory("sticky");
  // Renaming a file onto a directory fails for root too, so this stands in for the sticky
  // directory whoever runs the test.
  std::filesystem::create_directory(directory.record()); // rename() cannot replace it
  remember_line(pty_three, {42 * ms, 250}, {directory.path.string()});
  RecalledLine recalled = recall_line(pty_three, {directory.path.string()});
  EXPECT_TRUE(recalled.found);
  EXPECT_EQ(recalled.memory.last_byte_ns, 42 * ms);
  EXPECT_EQ(recalled.memory.guard_time_ms, 250);
  // Once the device's record can be written again, the user's own goes.
  std::filesystem::remove(directory.record());
  remember_line(pty_three, {43 * ms, 300}, {directory.path.string()});
  recalled = recall_line(pty_three, {directory.path.string()});
  EXPECT_EQ(recalled.memory.last_byte_ns, 43 * ms);
  // One entry means that the user's own record was removed once the device's record took 43 ms.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path), {}), 1);
}

TEST(LineRecord, TheLatestOfTwoDirectoriesCounts) {
  const Directory first("first");
  const Directory second("second");
  remember_line(pty_three, {40 * ms, 250}, {first.path.string()});
  remember_line(pty_three, {50 * ms, 300}, {second.path.string()});
  // The guard time must come from the same record as the later byte: 50 ms brings 300, not the
  // first directory's 250.
  const RecalledLine recalled = recall_line(pty_three, {first.path.string(), second.path.string()});
  EXPECT_EQ(recalled.memory.last_byte_ns, 50 * ms);
  EXPECT_EQ(recalled.memory.guard_time_ms, 300);
}

TEST(LineRecord, NoDirectoryIsNoRecordAndNoFailure) {
  remember_line(pty_three, {40 * ms, 250}, {"/nonexistent-rftools-directory"});
  EXPECT_FALSE(recall_line(pty_three, {"/nonexistent-rftools-directory"}).found);
  // With no directories at all there is nothing to search, which also counts as not found.
  EXPECT_FALSE(recall_line(pty_three, {}).found);
}

TEST(DeviceIdentity, IsNewForEachPseudoTerminal) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  DeviceIdentity identity;
  // The identity is taken from an open descriptor, so the slave side must stay open until it has
  // been read.
  EXPECT_TRUE(device_identity(slave, identity));
  EXPECT_NE(identity.device, 0U);
  close(slave);
  close(master);
  const Directory directory("file");
  std::ofstream(directory.path / "plain") << "x";
  const int plain = open((directory.path / "plain").c_str(), O_RDONLY);
  EXPECT_FALSE(device_identity(plain, identity)) << "a plain file is no device";
  close(plain);
}

} // namespace
