/*
 * Writes a tool's help page to a stream, from the usage line through arguments, options and exit
 * statuses to the example. The sections run in page order and share no state but the stream. Their
 * two-column rows go through print_row, which does the padding and wrapping. The options come from
 * the same vector that read_words gives to getopt_long, so an option added for parsing appears
 * here without another edit.
 */
#include "cli/help.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/exit_status.h"
#include "cli/cli.h"
#include "line/ports.h"
#include "line/speeds.h"

namespace {

constexpr std::size_t page_width = 79;
constexpr std::size_t argument_column = 14;
constexpr std::size_t option_column = 24;
constexpr std::size_t status_column = 7;

// `left`, padded to `column` (and a blank at least), then `text` wrapped at blanks to the page
// width, its further lines starting at `column`.
void print_row(std::FILE* to, const std::string& left, std::string_view text, std::size_t column) {
  std::string line = left;
  // At least one blank follows a non-empty `left`, even past the column: "      --lock-wait
  // SECONDS" has 25 characters, so with column 24 its text starts after 26, while its further
  // lines start after 24.
  line.resize(left.empty() ? column : std::max(left.size() + 1, column), ' ');
  bool first_word = true; // of the current line
  while (!text.empty()) {
    const std::size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    // A line may fill all 79 columns. The first word of a line is not tested, so a word wider than
    // the page is printed whole and runs over.
    if (!first_word && line.size() + 1 + word.size() > page_width) {
      std::fprintf(to, "%s\n", line.c_str());
      line.assign(column, ' ');
      first_word = true;
    }
    if (!first_word) line += ' ';
    line += word;
    first_word = false;
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  std::fprintf(to, "%s\n", line.c_str());
}

void print_arguments(std::FILE* to, const ToolHelp& help) {
  std::string names;
  std::string paths;
  // Both lists grow in one pass, so the nth name and the nth path belong to the same port.
  for (const PortEntry& row : port_table()) {
    names += std::string(names.empty() ? "" : " ") + row.name;
    paths += std::string(paths.empty() ? "" : " ") + row.path;
  }
  std::fputs("Arguments:\n", to);
  print_row(to, "  PORT",
            names + " for " + paths +
                ", or a device path (a text with a '/'), such as /dev/ttyACM0 or "
                "/dev/serial/by-id/usb-FTDI_...-if00-port0",
            argument_column);
  // speed_default is joined straight after the bracket, so it must bring its own leading blank or
  // punctuation, and be "" rather than null when there is nothing to say.
  print_row(to, "  SPEED_MODE",
            "a speed mode, " + speed_modes() +
                " (bit/s), the bit rate itself (such as 9600), or auto to find the module's "
                "speed (implies --wait)" +
                help.speed_default,
            argument_column);
  for (const HelpRow& row : help.arguments)
    print_row(to, std::string("  ") + row.name, row.text, argument_column);
}

void print_options(std::FILE* to, std::span<const Option> options) {
  std::fputs("\nOptions:\n", to);
  for (const Option& option : options) {
    const OptionRow& row = option.row;
    // Both forms are six characters wide, "  -w, " or six blanks, which keeps the long names
    // aligned.
    const std::string left =
        row.short_name != 0 ? std::string("  -") + row.short_name + ", " : std::string("      ");
    print_row(to, left + long_form(row), row.help, option_column);
  }
  std::fputs("Options may stand anywhere; -- ends them.\n", to);
}

void print_statuses(std::FILE* to, const ToolHelp& help) {
  struct StatusRow {
    int code;
    std::string status;
    const char* meaning;
  };
  const StatusRow rows[] = {
      {exit_completed, std::to_string(exit_completed), "the run completed"},
      {exit_refused, std::to_string(exit_refused), help.refused},
      {exit_usage, std::to_string(exit_usage),
       "a usage error: a wrong argument count, an unknown port, speed mode or option, a bad "
       "option value; nothing was sent"},
      {exit_error_answer, std::to_string(exit_error_answer),
       "with --wait: the module answered ERROR to a line; the others were sent"},
      {exit_no_answer, std::to_string(exit_no_answer),
       "with --wait: no answer within the timeout; without it: no OK to +++ in the whole run; "
       "with auto: no module answered at any speed"},
      {exit_signal_base, std::to_string(exit_signal_base) + "+N",
       "the run was stopped by signal N (SIGINT, SIGTERM or SIGHUP; 130 for Ctrl-C), after "
       "command mode was left"},
      {exit_port_failure, std::to_string(exit_port_failure),
       "the port could not be opened or set up, was not a serial port, was in use or was lost, "
       "or the output could not be written"},
  };
  std::fputs("\nExit status:\n", to);
  for (const StatusRow& row : rows) {
    const char* meaning = row.meaning;
    for (const StatusMeaning& own : help.own_statuses) {
      // A tool's meaning replaces the shared one by code; a status that is not in `rows` is never
      // printed.
      if (own.status == row.code) meaning = own.meaning;
    }
    // Null drops the row: a tool with a null `refused` lists no status 1 unless own_statuses gives
    // it a meaning.
    if (meaning == nullptr) continue;
    char status[8];
    // Right-aligned in five characters, so status_column 7 leaves two blanks before the meaning.
    std::snprintf(status, sizeof status, "%5s", row.status.c_str());
    print_row(to, status, meaning, status_column);
  }
}

} // namespace

void print_help(std::FILE* to, const ToolSyntax& syntax, const char* program,
                std::span<const Option> options) {
  const ToolHelp& help = syntax.help;
  const char* const tool = syntax.tool;
  std::fprintf(to, "Usage: %s [OPTION]... %s\n", program, help.synopsis);
  // An empty left part and column 0 make print_row wrap a plain paragraph at the margin.
  print_row(to, "", help.description, 0);
  std::fputc('\n', to);
  print_arguments(to, help);
  print_options(to, options);
  print_statuses(to, help);
  std::fprintf(to, "\nExample:\n  %s\nSee %s(1) for the transcript, the JSON output and more.\n",
               help.example, tool);
}
