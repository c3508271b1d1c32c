#pragma once
// An emulated module on a pseudo-terminal, played by a thread of its own for as long as this
// object lives: what the tests and the benchmark run the programs against.

#include <string>
#include <thread>
#include <vector>

#include "rfsim/pty_module.h"

namespace test {

class ModuleThread {
public:
  explicit ModuleThread(const rfsim::Settings& settings = {}) : module_(settings) {
    ok_ = module_.open(error_);
    if (ok_) thread_ = std::thread([this] { module_.run(); });
  }
  ~ModuleThread() {
    if (!ok_) return;
    module_.stop();
    thread_.join();
  }
  ModuleThread(const ModuleThread&) = delete;
  ModuleThread& operator=(const ModuleThread&) = delete;

  /// Whether the pseudo-terminal could be made; `error()` says why not.
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  rfsim::PtyModule* operator->() { return &module_; }
  const rfsim::PtyModule& get() const { return module_; }
  const std::string& port() const { return module_.port(); }

  /// Every chunk written to the port so far, once the module has taken them.
  std::vector<rfsim::Chunk> chunks() const {
    module_.settle();
    return module_.received();
  }

  /// Every byte written to the port so far, in order, once the module has taken them.
  std::string wire() const {
    std::string bytes;
    for (const rfsim::Chunk& chunk : chunks())
      bytes += chunk.bytes;
    return bytes;
  }

private:
  rfsim::PtyModule module_;
  std::thread thread_;
  std::string error_;
  bool ok_ = false;
};

/// `argv` with each "{port}" replaced by `port`.
inline std::vector<std::string> with_port(std::vector<std::string> argv, const std::string& port) {
  for (std::string& arg : argv) {
    if (arg == "{port}") arg = port;
  }
  return argv;
}

} // namespace test
