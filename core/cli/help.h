#pragma once
// The --help page: each tool gives its own parts; the ports, speed modes, options and exit
// statuses come from the tables they are checked against.

#include <cstdio>
#include <span>

#include "cli/option_table.h"

/// One argument on the help page: its name and what it is (one paragraph, wrapped to fit).
struct HelpRow {
  const char* name;
  const char* text;
};

/// What an exit status means for one tool, where the shared text does not fit it.
struct StatusMeaning {
  int status;
  const char* meaning;
};

/// What one tool's help page says of itself.
struct ToolHelp {
  const char* synopsis;               ///< its arguments, required ones bare: "PORT [SPEED_MODE]"
  const char* description;            ///< what it does, one paragraph
  std::span<const HelpRow> arguments; ///< its own arguments after PORT and SPEED_MODE
  const char* speed_default;          ///< the end of the SPEED_MODE row: its default, or nothing
  const char* refused;                ///< what status 1 means for it; null when it has none
  const char* example;                ///< one command line
  /// The tool's own meanings of the statuses, each in place of the shared one.
  std::span<const StatusMeaning> own_statuses = {};
};

struct ToolSyntax;

/// Prints the help page of the tool of `syntax`, invoked as `program`, with its `options`, to
/// `to`.
void print_help(std::FILE* to, const ToolSyntax& syntax, const char* program,
                std::span<const Option> options);
