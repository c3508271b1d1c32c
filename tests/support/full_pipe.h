#pragma once
// A pipe for a standard error that has no room left when the test starts the writer: one
// page, filled, and blocking as a shell's pipe is. The test reads it when it pleases.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace test {

class FullPipe {
public:
  FullPipe() {
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    read_end_ = ends[0];
    write_end_ = ends[1];
    fcntl(write_end_, F_SETPIPE_SZ, 4096);
    fcntl(write_end_, F_SETFL, O_NONBLOCK);
    const std::string page(4096, '#');
    for (ssize_t put = 0; (put = write(write_end_, page.data(), page.size())) > 0;)
      filled_ += static_cast<std::size_t>(put);
    fcntl(write_end_, F_SETFL, 0);
  }
  ~FullPipe() {
    close_write_end();
    if (read_end_ >= 0) close(read_end_);
  }
  FullPipe(const FullPipe&) = delete;
  FullPipe& operator=(const FullPipe&) = delete;

  bool full() const { return filled_ > 0; }
  int write_end() const { return write_end_; }
  /// Once the writer has its own: from then on it is the pipe's only writer.
  void close_write_end() {
    if (write_end_ >= 0) close(write_end_);
    write_end_ = -1;
  }
  /// Everything until the last writer is gone, without what filled it.
  std::string read_to_end() {
    std::string text;
    char buffer[4096];
    for (ssize_t got = 0; (got = read(read_end_, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(got));
    return text.substr(std::min(filled_, text.size()));
  }

private:
  int read_end_ = -1;
  int write_end_ = -1;
  std::size_t filled_ = 0;
};

} // namespace test
