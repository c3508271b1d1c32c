#pragma once
// A transcript in memory that a test reads back: a run's standard error, as a file.

#include <sys/mman.h>
#include <unistd.h>

#include <string>

namespace test {

/// A transcript in memory, for a run in the test's own process.
class MemoryTranscript {
public:
  MemoryTranscript() : fd_(memfd_create("transcript", MFD_CLOEXEC)) {}
  ~MemoryTranscript() { close(fd_); }
  MemoryTranscript(const MemoryTranscript&) = delete;
  MemoryTranscript& operator=(const MemoryTranscript&) = delete;
  int fd() const { return fd_; }
  std::string text() const {
    std::string text(static_cast<std::size_t>(lseek(fd_, 0, SEEK_END)), '\0');
    if (pread(fd_, text.data(), text.size(), 0) < 0) text.clear();
    return text;
  }

private:
  int fd_;
};

} // namespace test
