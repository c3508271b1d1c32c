// Writes with a deadline, on a pipe: one that nobody reads, and one whose reader keeps up.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "base/write_all.h"

namespace {

using Clock = std::chrono::steady_clock;

// Tries write_all_before with a megabyte on a pipe, once unread until the deadline passes and once
// drained by a thread that counts the bytes. The pipe owns both descriptors and closes those not
// negative, so a test that closes one itself must set it to -1.
struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() {
    if (pipe2(ends, O_CLOEXEC) == 0) fcntl(ends[1], F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    for (const int end : ends)
      if (end >= 0) close(end);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
};

// 1,048,576 bytes, far above the usual 65,536 a Linux pipe holds, so one write cannot finish the
// job.
const std::string megabyte(1 << 20, 'x');

TEST(WriteAllBefore, GivesUpAtTheDeadlineWhenNothingIsTaken) {
  const Pipe unread;
  ASSERT_GE(unread.ends[1], 0);
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(write_all_before(unread.ends[1], megabyte, start + std::chrono::milliseconds(200)),
            ETIMEDOUT);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));
}

TEST(WriteAllBefore, WritesEveryByteToAReaderThatKeepsUp) {
  Pipe read;
  ASSERT_GE(read.ends[1], 0);
  std::size_t taken = 0;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t got; (got = ::read(read.ends[0], buffer, sizeof buffer)) > 0;)
      taken += static_cast<std::size_t>(got);
  });
  EXPECT_EQ(write_all_before(read.ends[1], megabyte, Clock::now() + std::chrono::seconds(30)), 0);
  // Closing the write end gives the reader its end of file; joining first would wait forever. The
  // count is read only after the join.
  close(read.ends[1]);
  read.ends[1] = -1;
  reader.join();
  EXPECT_EQ(taken, megabyte.size());
}

} // namespace
