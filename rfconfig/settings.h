#pragma once
// rfconfig's lines: the four settings it sends, and how their answers are reported.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "run.h"

/// The longest value that a parameter may be given.
inline constexpr std::size_t value_limit = 40;

/// Whether every one of the four values fits in value_limit.
bool values_fit(char* const* values);
/// "atid<id>\r\n", "atmy<my>\r\n", "atdl<dl>\r\n", "atbd<bd>\r\n", each shown as sent.
std::vector<ToolLine> setting_lines(char* const* values);

/// With --json: the module's answers to the four lines, "id" to "bd", as one JSON object.
std::string answers_as_json(const std::vector<ToolLine>& lines,
                            const std::vector<std::optional<std::string>>& replies);
