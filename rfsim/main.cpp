// rfsim: an XBee module on a pseudo-terminal, in AT command mode or API mode, for trying the
// tools without hardware. Prints the port's path, then plays the module until SIGINT or SIGTERM;
// with --daemon it does so in the background, once the port is there.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "base/error_text.h"
#include "rfsim/options.h"
#include "rfsim/port_link.h"
#include "rfsim/pty_module.h"

namespace {

// Exit statuses of rfsim.
constexpr int exit_ok = 0;
constexpr int exit_failure = 1; // no pseudo-terminal, link, log file or background process
constexpr int exit_usage = 2;

rfsim::PtyModule* playing = nullptr;

extern "C" void on_signal(int /*signal*/) {
  if (playing != nullptr) playing->stop();
}

// Goes on in a child of its own, detached from the caller's session and streams, so that a
// script's $(rfsim --daemon) returns and its terminal's signals do not reach the module. The
// caller gets the port and the child's pid on one line, and status 0. False when no child can
// be made; returns only in the child.
bool go_to_background(const std::string& port) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child > 0) {
    std::printf("%s %ld\n", port.c_str(), static_cast<long>(child));
    std::fflush(stdout);
    _exit(exit_ok); // the child owns the link, the log and the port now
  }
  setsid();
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
      dup2(null, stream);
    close(null);
  }
  return true;
}

int fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "rfsim: %s %s - %s\n", what, name.c_str(), error_text(errno));
  return exit_failure;
}

} // namespace

int main(int argc, char** argv) {
  rfsim::Options options;
  std::string error;
  if (!rfsim::parse_options(argc, argv, options, error)) {
    std::fprintf(stderr, "rfsim: %s\n", error.c_str());
    return exit_usage;
  }
  if (options.help) {
    std::fputs(rfsim::usage_text, stdout);
    return exit_ok;
  }
  if (options.version) {
    std::printf("rfsim %s\n", RFTOOLS_VERSION);
    return exit_ok;
  }

  rfsim::PtyModule module(options.settings);
  if (!module.open(error)) {
    std::fprintf(stderr, "rfsim: cannot create a pseudo-terminal - %s\n", error.c_str());
    return exit_failure;
  }
  std::FILE* log = nullptr;
  if (!options.log.empty()) {
    log = std::fopen(options.log.c_str(), "w");
    if (log == nullptr) return fail("cannot write the log", options.log);
    module.log_to(log);
  }
  // Before the link and any fork: a signal that comes the moment the link is there, or the
  // caller has the pid, still ends the module cleanly (run() sees it at once), its link removed.
  // cppcheck-suppress danglingLifetime ; reset below, before `module` ends
  playing = &module;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  if (!options.link.empty()) {
    const rfsim::LinkMade link = rfsim::make_port_link(module.port(), options.link);
    if (!link.made) {
      playing = nullptr;
      std::fprintf(stderr, "rfsim: cannot make the link %s - %s\n", options.link.c_str(),
                   link.words.c_str());
      return exit_failure;
    }
    if (!link.words.empty()) std::fprintf(stderr, "rfsim: %s\n", link.words.c_str());
  }

  if (!module.watch_problem().empty()) {
    std::fprintf(stderr,
                 "rfsim: cannot watch %s for programs that open it - %s; looking every 20 ms "
                 "instead\n",
                 module.port().c_str(), module.watch_problem().c_str());
  }

  if (options.daemon) {
    if (!go_to_background(module.port())) {
      const int reason = errno;
      if (!options.link.empty()) unlink(options.link.c_str());
      errno = reason;
      return fail("cannot go on in the background for", module.port());
    }
  } else {
    std::printf("%s\n", module.port().c_str());
    std::fflush(stdout);
  }

  module.run();
  playing = nullptr;

  if (!options.link.empty()) unlink(options.link.c_str());
  if (log != nullptr) std::fclose(log);
  return exit_ok;
}
