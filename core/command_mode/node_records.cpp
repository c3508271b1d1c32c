#include "command_mode/node_records.h"

namespace {

constexpr std::size_t record_lines = 5;

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines; // a last line without its '\n' is no line
}

} // namespace

std::vector<NdRecord> node_records(std::string_view reply) {
  const std::vector<std::string_view> lines = lines_of(reply);
  std::vector<NdRecord> records;
  std::size_t at = 0;
  while (at + record_lines < lines.size()) {
    if (lines[at + record_lines].empty()) {
      const auto value = [&](std::size_t k) { return std::string(lines[at + k]); };
      records.push_back({value(0), value(1), value(2), value(3), value(4)});
      at += record_lines + 1;
    } else {
      // Not a record of ours: go on after the next empty line.
      while (at < lines.size() && !lines[at].empty())
        ++at;
      ++at;
    }
  }
  return records;
}
