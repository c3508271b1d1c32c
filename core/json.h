#pragma once

#include <string>
#include <string_view>

/// `text` as a JSON string, quotes included. Bytes outside printable ASCII are written as
/// \u00XX escapes, so the output is valid JSON whatever the module or the user sent.
std::string json_string(std::string_view text);
