#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run.h"

/// `text` as a JSON string, quotes included. Bytes outside printable ASCII are written as
/// \u00XX escapes, so the output is valid JSON whatever the module or the user sent.
std::string json_string(std::string_view text);

/// One JSON object line: each line's key with its value, in order; an absent value is null.
std::string json_object(const std::vector<ToolLine>& lines,
                        const std::vector<std::optional<std::string>>& values);
