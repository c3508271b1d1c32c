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
  std::fputs(options_usage, to);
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
  Arguments arguments{};
  if (const int status = read_command_line(argc, argv, "rfconfig", print_usage, 5, 6, arguments);
      status >= 0) {
    return status;
  }
  char** const args = arguments.values;
  const int count = arguments.count;
  if (!choose_line(args[0], count == 6 ? args[5] : nullptr)) return exit_usage;
  open_serial_link();
  // The values are checked only now, so that a port that fails is reported first.
  for (int place = 1; place <= 4; ++place) {
    if (std::strlen(args[place]) > value_limit) {
      print_oversized(program_name(argc, argv, "rfconfig"));
      return exit_usage;
    }
  }
  std::snprintf(atid, sizeof atid, "atid%s\r\n", args[1]);
  std::snprintf(atmy, sizeof atmy, "atmy%s\r\n", args[2]);
  std::snprintf(atdl, sizeof atdl, "atdl%s\r\n", args[3]);
  std::snprintf(atbd, sizeof atbd, "atbd%s\r\n", args[4]);
  const int status = run_with_writer(rfconfig);
  if (json_wanted(status)) {
    std::fputs(answers_as_json().c_str(), stdout);
  }
  return status;
}
