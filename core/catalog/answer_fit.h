#pragma once
// Whether an answer line can be a parameter's value. In command mode the module's answers and
// radio data share one line: a value that does not fit the parameter's type is nobody's
// answer to its read.

#include <string_view>

#include "catalog/request.h"

/// Whether `answer`, the answer line to `read`, fits the catalog's type of the parameter read:
/// 1 to twice its width hex digits for a number (any number of them where the width is not
/// fixed), printable ASCII of at most the longest text the module keeps for a text. "OK" and
/// "ERROR" are never a read's value. A command the catalog does not read (unknown, an action,
/// a key) takes any line; so does a request with a parameter (a set).
bool fits_parameter(const Request& read, std::string_view answer);
