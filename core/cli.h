#pragma once
// What the three tools' command lines share: the program name, --help and --version, the
// options, the count of the other arguments, and the port and speed mode.

#include <cstdio>

#include "run_options.h"
#include "serial_link.h"

/// A tool's usage text and credits, printed to `to` with `program` for the program name.
using UsagePrinter = void (*)(std::FILE* to, const char* program);

/// The first command-line word, or `fallback` when the system gave none.
const char* program_name(int argc, char** argv, const char* fallback);

/// The usage line that names the options, shared by every tool's usage text.
extern const char* const options_usage;
/// "Allowed ports: S0 S1 USB0 USB1\nAllowed speed_mode values: 0->1200 ... 7->115200\n",
/// as every tool's usage text has it.
void print_allowed_values(std::FILE* to);

/// The arguments after the options: where they start in argv, and how many there are.
struct Arguments {
  char** values;
  int count;
};

/// The front of every tool's command line: --help and --version alone, the options into
/// `options`, and a count of the other arguments from `least` to `most`. Returns -1 with
/// `arguments` set to go on, or the status to end with, after printing the usage text or
/// what is wrong.
int read_command_line(int argc, char** argv, const char* tool, UsagePrinter usage, int least,
                      int most, Arguments& arguments, RunOptions& options);

/// Looks up the speed mode (when `speed_mode` is not null; "auto" searches for the module's
/// speed) and then the port into `link`, and says which one is unknown. True when both are
/// known.
bool choose_line(const char* port, const char* speed_mode, SerialLink& link, RunOptions& options);

/// Whether a run that ended with `status` prints its JSON: with --json, when the module
/// answered (not after silence or a port failure).
bool json_wanted(const RunOptions& options, int status);
