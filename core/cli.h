#pragma once
// What the three tools' command lines share: the program name, --help and --version.

#include <cstdio>

/// A tool's usage text and credits, printed to `to` with `program` for the program name.
using UsagePrinter = void (*)(std::FILE* to, const char* program);

/// The first command-line word, or `fallback` when the system gave none.
const char* program_name(int argc, char** argv, const char* fallback);

/// Handles "-h", "--help" and "--version" given as the only argument: prints the usage text on
/// stdout, or "`tool` 1.0.0", and sets `*status`. False when the command line is something else.
bool handle_info_option(int argc, char** argv, const char* tool, UsagePrinter usage, int* status);

/// --json: print the answers on stdout as JSON (implies --wait).
extern bool json_output;
/// Whether a run that ended with `status` prints its JSON: with --json, when the module
/// answered (not after silence or a port failure).
bool json_wanted(int status);

/// The usage line that names the options, shared by every tool's usage text.
extern const char* const options_usage;

/// Takes the options before the port (-w, --wait, --timeout MS, --json) into the run's
/// settings. Returns the index of the first other argument, or -1 after printing what is
/// wrong.
int parse_options(int argc, char** argv);

/// The arguments after the options: where they start in argv, and how many there are.
struct Arguments {
  char** values;
  int count;
};

/// The front of every tool's command line: --help and --version alone, the options, and a
/// count of the other arguments from `least` to `most`. Returns -1 with `arguments` set to go
/// on, or the status to end with, after printing the usage text or what is wrong.
int read_command_line(int argc, char** argv, const char* tool, UsagePrinter usage, int least,
                      int most, Arguments& arguments);

/// Looks up the speed mode (when `speed_mode` is not null; "auto" searches for the module's
/// speed) and then the port, and says which one is unknown. Returns true when both are known.
bool choose_line(const char* port, const char* speed_mode);
