#pragma once
// An emulated module on a pseudo-terminal, played by a thread for the length of a test.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "pty_module.h"

namespace test {

class Emulator {
public:
  explicit Emulator(const rfsim::Settings& settings = {}) : module_(settings) {
    std::string error;
    if (!module_.open(error)) ADD_FAILURE() << "no pseudo-terminal: " << error;
    thread_ = std::thread([this] { module_.run(); });
  }
  ~Emulator() {
    module_.stop();
    thread_.join();
  }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  rfsim::PtyModule* operator->() { return &module_; }
  const std::string& port() const { return module_.port(); }

  /// Every chunk written to the port so far, once the module has taken them.
  std::vector<rfsim::Chunk> chunks() const {
    module_.settle();
    return module_.received();
  }

  /// Every byte written to the port so far, in order, once the module has taken them.
  std::string wire() const {
    module_.settle();
    std::string bytes;
    for (const rfsim::Chunk& chunk : module_.received())
      bytes += chunk.bytes;
    return bytes;
  }

private:
  rfsim::PtyModule module_;
  std::thread thread_;
};

} // namespace test
