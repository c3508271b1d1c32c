// rfsim: an XBee module in AT command mode on a pseudo-terminal, for trying the tools
// without hardware. Prints the port's path, then plays the module until interrupted.

#include <csignal>
#include <cstdio>
#include <cstring>

#include "pty_module.h"

namespace {

rfsim::PtyModule* playing = nullptr;

extern "C" void on_signal(int /*signal*/) {
  if (playing != nullptr) playing->stop();
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("rfsim %s\n", RFTOOLS_VERSION);
    return 0;
  }
  if (argc != 1) {
    std::fprintf(stderr,
                 "Usage: %s\nPlays an XBee module on a pseudo-terminal and prints its "
                 "path; stop it with Ctrl-C.\n",
                 argc > 0 ? argv[0] : "rfsim");
    return argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)
               ? 0
               : 2;
  }
  rfsim::PtyModule module;
  std::string error;
  if (!module.open(error)) {
    std::fprintf(stderr, "rfsim: cannot create a pseudo-terminal - %s\n", error.c_str());
    return 1;
  }
  playing = &module;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::printf("%s\n", module.port().c_str());
  std::fflush(stdout);
  module.run();
  return 0;
}
