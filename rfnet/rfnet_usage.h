#pragma once
// rfnet's usage text and help page.

#include <cstdio>

#include "cli/help.h"

/// The usage text of a wrong argument count, with `program` for the program name.
void print_usage(std::FILE* to, const char* program);
/// The --help page's own parts.
extern const ToolHelp help;
