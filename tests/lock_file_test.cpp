// The pid that a UUCP lock file names, in the formats programs write.

#include <gtest/gtest.h>

#include <string>

#include "line/port_locks.h"

namespace {

TEST(LockFilePid, ReadsTextAndBinaryPidsAndNothingElse) {
  const int binary = 12345;
  const struct {
    std::string content;
    pid_t pid;
  } cases[] = {
      {"     12345\n", 12345}, // HDB UUCP: "%10d\n"
      {"12345", 12345},
      {"12345\n  ", 12345},
      {"123\n", 123}, // four bytes of text, not a binary int
      {std::string(reinterpret_cast<const char*>(&binary), sizeof binary), 12345},
      {"", 0},
      {"\n", 0},
      {"    ", 0},
      {"0\n", 0},
      {"-12\n", 0},
      {"      4321 minicom root\n", 4321},
      {"12 34\n", 12},
      {"12345x\n", 0},
      {"99999999999999999999\n", 0},
      {"no pid here\n", 0},
  };
  for (const auto& one : cases)
    EXPECT_EQ(lock_file_pid(one.content), one.pid) << '"' << one.content << '"';
}

} // namespace
