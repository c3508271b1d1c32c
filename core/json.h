#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// `text` as a JSON string, quotes included. Bytes outside printable ASCII are written as
/// \u00XX escapes, so the output is valid JSON whatever the module or the user sent.
std::string json_string(std::string_view text);

/// One JSON object line of `count` members in order, `keys[i]` with `values[i]`; an absent
/// value is null.
std::string json_object(const char* const* keys, const std::optional<std::string>* values,
                        std::size_t count);
