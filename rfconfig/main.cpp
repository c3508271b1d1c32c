// rfconfig: sets id, my, dl and bd of an XBee module from the command line.

#include <cstdio>
#include <cstring>

#include "cli.h"
#include "command_mode.h"
#include "exit_status.h"
#include "serial_link.h"
#include "writer.h"

namespace {

void print_usage(std::FILE* to, const char* program) {
  std::fprintf(to,
               "Usage: %s port [atid] [atmy] [atdl] [atbd]\nOr: %s port [atid] [atmy] [atdl] "
               "[atbd] [speed_mode]\nDefault speed_mode is 4\nAllowed ports: S0 S1 USB0 USB1\n"
               "Allowed speed_mode values: 0->1200 1->2400 2->4800 3->9600 4->19200 5->38400 "
               "6->57600 7->115200\n",
               program, program);
  std::fputs("rfconfig " RFTOOLS_VERSION " sets an XBee module's id, my, dl and bd in AT command "
             "mode.\nPart of rftools; see rfconfig(1) for the transcript and the exit statuses.\n",
             to);
}

void print_oversized(const char* program) {
  std::fprintf(stderr,
               "Usage: %s [port] [atid] [atmy] [atdl] [atbd]\nOr: %s [port] [atid] [atmy] "
               "[atdl] [atbd] [speed]\n",
               program, program);
  std::fputs("An option is oversized. Exiting\n", stderr);
  std::fputs("rfconfig " RFTOOLS_VERSION ": each value may have at most 40 characters.\n", stderr);
}

} // namespace

int main(int argc, char** argv) {
  const char* program = program_name(argc, argv, "rfconfig");
  if (int status = 0; handle_info_option(argc, argv, "rfconfig", print_usage, &status)) {
    return status;
  }
  if (argc != 6 && argc != 7) {
    print_usage(stderr, program);
    return exit_usage;
  }
  if (!choose_line(argv[1], argc == 7 ? argv[6] : nullptr)) return exit_usage;
  open_serial_link();
  // The values are checked only now, so that a port that fails is reported first.
  for (int place = 2; place <= 5; ++place) {
    if (std::strlen(argv[place]) > value_limit) {
      print_oversized(program);
      return exit_usage;
    }
  }
  std::snprintf(atid, sizeof atid, "atid%s\r\n", argv[2]);
  std::snprintf(atmy, sizeof atmy, "atmy%s\r\n", argv[3]);
  std::snprintf(atdl, sizeof atdl, "atdl%s\r\n", argv[4]);
  std::snprintf(atbd, sizeof atbd, "atbd%s\r\n", argv[5]);
  return run_with_writer(rfconfig);
}
