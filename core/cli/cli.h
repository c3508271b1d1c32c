#pragma once
// What the tools' command lines share: the program name, the options (anywhere on the
// line, as getopt_long takes them), --help, --version and --list-ports, the count of the other
// arguments, and the port and speed mode.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/help.h"
#include "command_mode/command_mode.h"
#include "line/serial_link.h"
#include "run/run_options.h"

/// A tool's usage text and credits, printed to `to` with `program` for the program name.
using UsagePrinter = void (*)(std::FILE* to, const char* program);

/// What a tool's command line may hold.
struct ToolSyntax {
  const char* tool;     ///< "rfquery": its version line, and which options it takes
  UsagePrinter usage;   ///< the text of a wrong argument count
  const ToolHelp& help; ///< its --help page
  int least;            ///< the fewest arguments besides the options
  int most;             ///< the most
  int load_least = 0;   ///< with --load: the fewest
  int load_most = 0;    ///< with --load: the most
};

/// What the command line gave.
struct CommandLine {
  RunOptions options{.protocol = &command_mode_protocol, .target = {}};
  std::vector<char*> arguments;        ///< the words that are not options, in order
  std::vector<std::string> parameters; ///< rfquery --param: lower-case, in order
  bool write = false;                  ///< rfconfig --write
  bool remote_all = false;             ///< --remote all: every node that ND finds
  const char* save_path = nullptr;     ///< rfquery --save FILE ("-": standard output)
  const char* load_path = nullptr;     ///< rfconfig --load FILE
  bool check = false;                  ///< rfconfig --check: change nothing
  bool no_write = false;               ///< rfconfig --no-write: no atwr after --load
  bool force = false;                  ///< rfconfig --force: a profile of another family
  bool with_network = false;           ///< --with-network: the parameters that decide reach too
  bool partial = false;                ///< rfnet --partial: go on with the nodes that took it
  bool dot = false;                    ///< rfnet --dot: the network as a Graphviz graph
  bool quiet = false;                  ///< rfnet --quiet: no transcript
  const char* onto = nullptr;          ///< rfnet --onto ADDR: the module a profile goes onto
  /// --remote ni:NAME: the node a discovery finds by its NI; empty when none was named.
  std::string remote_name;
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
/// stand, print and end the tool; otherwise the options go into `line`, and the other
/// arguments, from `least` to `most` of them, into `line.arguments`. Returns -1 to go on, or
/// the status to end with, after printing what was asked or what is wrong.
int read_command_line(int argc, char** argv, const ToolSyntax& syntax, CommandLine& line);

/// Looks up the speed mode (when `speed_mode` is not null; "auto" searches for the module's
/// speed) and then the port into `link`, and says which one is unknown. True when both are
/// known, after a warning line when --timeout is shorter than the module's usual guard time.
bool choose_line(const char* port, const char* speed_mode, SerialLink& link, RunOptions& options);

/// Whether a run that ended with `status` prints its JSON: with --json, whenever it got as far
/// as the module (a port failure did not).
bool json_wanted(const RunOptions& options, int status);
