#pragma once
// What the tools' command lines share: the program name, the options (anywhere on the line, as
// getopt_long takes them: the shared ones and the tool's own), --help, --version and
// --list-ports, the count of the other arguments, and the port and speed mode.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/help.h"
#include "cli/option_table.h"
#include "cli/shared_options.h"
#include "line/serial_link.h"
#include "run/run_options.h"

/// A tool's usage text and credits, printed to `to` with `program` for the program name.
using UsagePrinter = void (*)(std::FILE* to, const char* program);

/// How many arguments besides the options a command line may hold.
struct ArgumentCount {
  int least;
  int most;
  /// The usage error of another count; null: the tool's usage text.
  const char* wrong = nullptr;
};

/// What a tool's command line may hold.
struct ToolSyntax {
  const char* tool;     ///< "rfquery": its version line and its messages
  UsagePrinter usage;   ///< the text of a wrong argument count
  const ToolHelp& help; ///< its --help page
  ArgumentCount count;  ///< the arguments it takes
  /// The tool's own options, listed after the shared ones, each filling a field of the tool's.
  std::vector<Option> options = {};
  RemoteAll remote_all = RemoteAll::taken; ///< whether --remote all is taken
  /// Once every option is read: the usage error of options that do not go together (a whole
  /// line), or empty.
  std::function<std::string()> check_options = {};
  /// Once every option is read: the arguments to take, where an option changes them; none:
  /// `count`.
  std::function<ArgumentCount()> count_with_options = {};
};

/// The first command-line word, or `fallback` when the system gave none.
const char* program_name(int argc, char** argv, const char* fallback);

/// The usage line that names the options, shared by every tool's usage text.
extern const char* const options_usage;
/// "Allowed ports: S0 S1 USB0 USB1\nAllowed speed_mode values: 0->1200 ... 7->115200\n",
/// as every tool's usage text has it.
void print_allowed_values(std::FILE* to);
/// A tool's usage text: its `synopsis` lines (the program name filled in), the allowed values,
/// the options line and its `credits`.
void print_usage_text(std::FILE* to, const std::string& synopsis, const char* credits);

/// The front of every tool's command line. --help, --version and --list-ports, wherever they
/// stand, print and end the tool; otherwise the shared options go into `line` and the tool's
/// own into its fields, and the other arguments, as many as the syntax's count says, into
/// `line.arguments`. Returns -1 to go on, or the status to end with, after printing what was
/// asked or what is wrong.
int read_command_line(int argc, char** argv, const ToolSyntax& syntax, CommandLine& line);

/// The arguments that name the line.
struct LineArguments {
  const char* port;
  const char* speed_mode = nullptr; ///< null: the default speed
};

/// Looks up the speed mode (when there is one; "auto" searches for the module's speed) and then
/// the port into `link`, and says which one is unknown. True when both are known, after a
/// warning line when --timeout is shorter than the module's usual guard time.
bool choose_line(LineArguments given, SerialLink& link, RunOptions& options);

/// Whether a run that ended with `status` prints its JSON: with --json, whenever it got as far
/// as the module (a port failure did not).
bool json_wanted(const RunOptions& options, int status);
