#pragma once
// Reading a small file whole: the files the tools take in (profiles, a backup's list).

#include <cstddef>
#include <string>

/// Reads the file at `path` into `text`, `limit` bytes at most. Returns 0, or the errno value
/// of what failed (EFBIG for a file over the limit). A FIFO is waited for until its writer has
/// written and closed it; that wait, and any wait for bytes, ends with ECANCELED as soon as
/// `stop_fd` is readable (a signal's wake pipe; -1: none).
int read_whole_file(const char* path, std::string& text, std::size_t limit, int stop_fd = -1);
/// The same for what is open on `fd` (standard input, say), which it leaves open.
int read_whole_input(int fd, std::string& text, std::size_t limit, int stop_fd = -1);
