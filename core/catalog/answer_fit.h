#pragma once
// Whether an answer line can be a parameter's value. In command mode the module's answers and
// radio data share one line: a value that does not fit the parameter's type is nobody's
// answer to its read.

#include <string_view>

/// Whether `line`, the answer to a read of `letters`, fits the catalog's type of that
/// parameter: 1 to twice its width hex digits for a number (any number of them where the
/// width is not fixed), printable ASCII of at most the longest text the module keeps for a
/// text. "OK" and "ERROR" are never a read's value. A command the catalog does not read
/// (unknown, an action, a key) takes any line.
bool fits_parameter(std::string_view letters, std::string_view line);
