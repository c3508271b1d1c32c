#pragma once
// A command line that a tool must refuse, and the check that it did so cleanly.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/emulator.h"
#include "testkit/run_program.h"

namespace test {

struct Refusal {
  const char* name;
  std::vector<std::string> args; // "{port}" stands for an emulated module's port
  int status;
  std::string err;
  std::string out;
};

/// Runs `program` with the case's arguments against a fresh module, and checks the status and
/// both streams, that it ended at once, and that nothing reached the module.
inline void expect_refusal(const std::string& program, const Refusal& refusal) {
  Emulator module;
  std::vector<std::string> argv = {program};
  for (const std::string& arg : refusal.args)
    argv.push_back(arg == "{port}" ? module.port() : arg);
  const RunResult run = run_program(argv);
  EXPECT_EQ(run.status, refusal.status);
  EXPECT_EQ(run.err, refusal.err);
  EXPECT_EQ(run.out, refusal.out);
  EXPECT_EQ(module.wire(), "") << "nothing may be sent";
  EXPECT_LT(run.seconds, 1.0);
}

} // namespace test
