#include "cli.h"

#include <cstring>

#include "exit_status.h"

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
