#pragma once
// Orders read from a file or standard input (--orders-from): a key given so stays out of the
// process list, where every user sees a command line.

#include <string>
#include <vector>

/// Appends the orders in the file at `path` ("-": standard input) to `orders`, one a line (a
/// CR before the line end dropped, blank lines skipped). False after a line on standard error
/// that names the file and what is wrong: it cannot be read, it is over 1 MiB, or it holds a
/// NUL byte.
bool read_orders(const char* path, std::vector<std::string>& orders);
