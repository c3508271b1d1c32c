#pragma once
// The check that a tool's --json output is JSON to a reader other than ours: Python's own
// parser (`python3 -m json.tool`), which also refuses text that is not UTF-8.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>

#include "testkit/run_program.h"

namespace test {

inline ::testing::AssertionResult parses_with_json_tool(const std::string& text) {
  static std::atomic<int> count{0};
  const std::string file = ::testing::TempDir() + "json-tool-" + std::to_string(getpid()) + "-" +
                           std::to_string(count++) + ".json";
  std::ofstream(file, std::ios::binary) << text;
  const RunResult run = run_program({PYTHON3_PATH, "-m", "json.tool", file});
  std::remove(file.c_str());
  if (run.status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "python3 -m json.tool refuses:\n"
                                       << text << "\n"
                                       << run.err;
}

} // namespace test
