#pragma once

#include <chrono>
#include <string_view>

/// Writes all of `bytes` to `fd`, resuming after EINTR, EAGAIN and short writes.
/// Returns 0, or the errno that stopped it.
int write_all(int fd, std::string_view bytes);

/// write_all() for a non-blocking `fd` that gives up at `deadline` with ETIMEDOUT when `fd`
/// has not taken every byte by then.
int write_all_before(int fd, std::string_view bytes,
                     std::chrono::steady_clock::time_point deadline);
