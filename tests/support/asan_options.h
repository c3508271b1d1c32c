#pragma once
// AddressSanitizer's options for a program that a test starts in unusual conditions.

#include <cstdlib>
#include <string>

namespace test {

/// The environment entry ASAN_OPTIONS with the test's own options and `option` after them. The
/// first entry of a name wins, and the last option within it.
inline std::string asan_options_with(const std::string& option) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":" + option;
}

} // namespace test
