#pragma once

#include <string_view>

/// Writes all of `bytes` to `fd`, resuming after EINTR, EAGAIN and short writes.
/// Returns 0, or the errno that stopped it.
int write_all(int fd, std::string_view bytes);
