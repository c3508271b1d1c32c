#include "cli.h"

#include <cstring>

#include "exit_status.h"
#include "serial_link.h"

const char* program_name(int argc, char** argv, const char* fallback) {
  return argc > 0 && argv[0] != nullptr ? argv[0] : fallback;
}

bool handle_info_option(int argc, char** argv, const char* tool, UsagePrinter usage, int* status) {
  if (argc != 2) return false;
  const char* option = argv[1];
  if (std::strcmp(option, "-h") == 0 || std::strcmp(option, "--help") == 0) {
    usage(stdout, program_name(argc, argv, tool));
  } else if (std::strcmp(option, "--version") == 0) {
    std::printf("%s %s\n", tool, RFTOOLS_VERSION);
  } else {
    return false;
  }
  *status = exit_completed;
  return true;
}

bool choose_line(const char* port, const char* speed_mode) {
  if (speed_mode != nullptr && !lookup_speed(speed_mode)) {
    report_unknown_speed(speed_mode);
    return false;
  }
  if (!lookup_port(port)) {
    report_unknown_port(port);
    return false;
  }
  return true;
}
