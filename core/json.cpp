/*
 * Builds JSON text by appending to a string: json_object() sends each key and each present value
 * through json_string(), so quoting and escaping happen in one place.
 */
#include "json.h"

#include <cstdio>

std::string json_string(std::string_view text) {
  std::string quoted = "\"";
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      quoted += '\\';
      quoted += ch;
    } else if (byte >= 0x20 && byte < 0x7f) {
      quoted += ch;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(byte));
      quoted += escaped;
    }
  }
  return quoted + '"';
}

// Both vectors are read at the same index, so `values` needs an entry for each line.
std::string json_object(const std::vector<ToolLine>& lines,
                        const std::vector<std::optional<std::string>>& values) {
  std::string json = "{";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) json += ',';
    json += json_string(lines[i].key) + ':' + (values[i] ? json_string(*values[i]) : "null");
  }
  return json + "}\n";
}
