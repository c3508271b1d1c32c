#pragma once
// Writing whole buffers, and showing text on the transcript.

#include <cstddef>
#include <string_view>

/// Writes all of `bytes` to `fd`, resuming after EINTR, EAGAIN and short writes.
/// Returns 0, or the errno that stopped it.
int write_all(int fd, std::string_view bytes);
/// Puts `text` on the standard error stream in one piece, so that no reply byte falls inside it.
void show(std::string_view text);
/// The system's text for an errno value; unlike strerror(), safe on any thread.
const char* error_text(int error);
/// Sleeps `ms` milliseconds, resuming after signals.
void sleep_ms(long ms);
