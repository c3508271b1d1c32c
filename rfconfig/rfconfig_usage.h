#pragma once
// rfconfig's usage text and help page.

#include <cstdio>

#include "cli/help.h"

/// The usage text of a wrong argument count, with `program` for the program name.
void print_usage(std::FILE* to, const char* program);
/// The usage error of a value over value_limit characters, on stderr.
void print_oversized(const char* program);
/// The --help page's own parts.
extern const ToolHelp help;
