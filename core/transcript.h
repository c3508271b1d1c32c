#pragma once
// The transcript: what the run shows on the standard error stream.

#include <string_view>

/// Puts `text` on the standard error stream in one piece, so that no reply byte falls inside it.
void show(std::string_view text);
