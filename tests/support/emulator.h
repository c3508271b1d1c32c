#pragma once
// An emulated module for the length of a test; a test fails when none can be made.

#include <gtest/gtest.h>

#include "testkit/module_thread.h"

namespace test {

class Emulator : public ModuleThread {
public:
  explicit Emulator(const rfsim::Settings& settings = {}) : ModuleThread(settings) {
    if (!ok()) ADD_FAILURE() << "no pseudo-terminal: " << error();
  }
};

} // namespace test
