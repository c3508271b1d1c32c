/*
 * Checks NAME=VALUE words and collects them as assignments. Each word is split at its first "=",
 * its name is looked up in the catalog and judged by name_fault, its value by value_fault, and
 * only then is it held against the names already taken. The first bad word ends the reading with
 * one line on stderr; those before it stay in the vector, so the caller must heed the false.
 */
#include "rfnet/assignments.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "catalog/catalog.h"
#include "catalog/hide_keys.h"
#include "catalog/reach.h"

namespace {

std::string lower(std::string_view text) {
  std::string name(text);
  for (char& ch : name) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return name;
}

bool is_hex(std::string_view text) {
  for (const char ch : text) {
    const bool digit =
        (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    if (!digit) return false;
  }
  return !text.empty();
}

// Why `value` cannot be `row`'s; empty when it can.
std::string value_fault(const CommandRow& row, std::string_view value) {
  // The faults are worded to follow "give NAME" in the message of read_assignments.
  if (value.empty()) return "a value";
  if (row.value == ValueType::text) {
    return node_name_fits(value) ? "" : "1 to 20 printable characters, not starting with a blank";
  }
  if (!is_hex(value)) return "hex digits";
  std::string_view digits = value;
  // Leading zeros do not count towards the width, which is in bytes: at a width of 2, "0002001"
  // shrinks to four digits and fits, while "12001" has five and does not. The last digit stays, so
  // "000" counts as one. A width of 0 sets no limit.
  while (digits.size() > 1 && digits.front() == '0')
    digits.remove_prefix(1);
  if (row.width != 0 && digits.size() > 2 * row.width)
    return "at most " + std::to_string(2 * row.width) + " hex digits";
  return "";
}

// Why `name` cannot be set on a whole network; empty when it can.
std::string name_fault(const CommandRow* row) {
  if (row == nullptr || row->kind == CommandKind::read_only || row->kind == CommandKind::action)
    return "is no setting";
  if (row->kind == CommandKind::write_only) return "is a key, which no read gives back to check";
  if (row->profile == ProfileRole::reach && !decides_reach(row->letters))
    return "changes how the module on the line is reached: set it with rfconfig";
  return "";
}

// One line on stderr, of these pieces.
bool refuse(std::initializer_list<std::string_view> pieces) {
  std::string line;
  for (const std::string_view piece : pieces)
    line += piece;
  std::fputs(line.c_str(), stderr);
  return false;
}

} // namespace

bool read_assignments(const std::vector<char*>& words, std::vector<Assignment>& assignments) {
  for (const char* word : words) {
    const std::string_view text = word;
    const std::size_t equals = text.find('=');
    // Made before any message can quote the word, as the word may carry a key.
    const std::string shown = hide_keys(std::string(text));
    if (equals == std::string_view::npos) {
      return refuse({"Invalid setting '", shown, "' - give NAME=VALUE, such as id=2001\n"});
    }
    const std::string name = lower(text.substr(0, equals));
    // Kept as typed, leading zeros included; a second "=" belongs to the value.
    const std::string value(text.substr(equals + 1));
    const CommandRow* row = find_command(name);
    if (const std::string fault = name_fault(row); !fault.empty()) {
      return refuse({"Invalid setting '", shown, "' - ", name, " ", fault, "\n"});
    }
    if (const std::string fault = value_fault(*row, value); !fault.empty()) {
      return refuse({"Invalid value in '", shown, "' - give ", name, " ", fault, "\n"});
    }
    for (const Assignment& earlier : assignments) {
      // Names are lower case by now, so "id=1 ID=2" counts as twice.
      if (earlier.name == name) return refuse({"The setting ", name, " stands twice\n"});
    }
    assignments.push_back({name, value});
  }
  return true;
}

std::string assignments_text(const std::vector<Assignment>& assignments) {
  std::string text;
  for (const Assignment& assignment : assignments)
    text += (text.empty() ? "" : " ") + assignment.name + "=" + assignment.value;
  return text;
}
