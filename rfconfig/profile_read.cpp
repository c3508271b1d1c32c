#include "rfconfig/profile_read.h"

#include <algorithm>
#include <cstdio>

#include "base/error_text.h"
#include "catalog/catalog.h"
#include "catalog/order.h"
#include "output/json.h"
#include "output/profile_document.h"
#include "rfconfig/settings.h"
#include "run/file_input.h"

namespace {

// More than a profile of every parameter could ever take: what is longer is no profile.
constexpr std::size_t largest_file = 1 << 20;
// The longest number the module holds, IA: 64 bits.
constexpr std::size_t most_hex_digits = 16;

bool fault_at(const char* path, TextPlace place, const std::string& message) {
  std::fprintf(stderr, "%s:%zu:%zu: %s\n", path, place.line, place.column, message.c_str());
  return false;
}

// Leading zeros count towards the 16 digits, and a "0x" prefix fails on its x.
bool is_hex(std::string_view value) {
  return !value.empty() && value.size() <= most_hex_digits &&
         std::all_of(value.begin(), value.end(), [](char ch) {
           return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
         });
}

// The digits of a number without its leading zeros, which the module takes as well.
std::size_t significant_digits(std::string_view value) {
  const std::size_t first = value.find_first_not_of('0');
  return first == std::string_view::npos ? 0 : value.size() - first;
}

bool has_control(std::string_view value) {
  return std::any_of(value.begin(), value.end(), [](char ch) {
    // Where char is signed, a byte from 0x80 up is negative and would pass for a control character
    // without this cast.
    const auto byte = static_cast<unsigned char>(ch);
    return byte < 0x20 || byte == 0x7f;
  });
}

// Why `entry` cannot be set; empty when it can.
std::string setting_fault(const ProfileEntry& entry, const CommandRow* row) {
  const std::string name = json_string(entry.name);
  if (row == nullptr) return "unknown parameter " + name;
  if (row->value == ValueType::key) {
    return "the profile holds the key " + name +
           ": keys never go into a file (set them with "
           "rfsend)";
  }
  if (!is_profile_setting(row->letters)) {
    return name + " is no setting of a profile";
  }
  return {};
}

// The module takes printable ASCII and nothing else for a text; JSON may carry any Unicode,
// and bytes that are no UTF-8 at all.
bool beyond_ascii(std::string_view value) {
  return std::any_of(value.begin(), value.end(),
                     [](char ch) { return static_cast<unsigned char>(ch) > 0x7e; });
}

// Why `value` cannot go to the module as `row`'s; empty when it can.
std::string value_fault(const ProfileEntry& entry, const CommandRow& row) {
  const std::string name = json_string(entry.name);
  if (entry.value.empty()) return "the value of " + name + " is empty";
  if (has_control(entry.value)) {
    return "the value of " + name + " holds a control character, such as a line end";
  }
  if (beyond_ascii(entry.value))
    return "the value of " + name + " holds a byte that is not printable ASCII";
  // In command mode the module starts another command after a comma: a key write, a reset.
  if (entry.value.find(',') != std::string::npos) {
    return "the value of " + name + " holds a comma, which the module takes for another command";
  }
  if (entry.value.size() > value_limit) {
    return "the value of " + name + " is over " + std::to_string(value_limit) + " characters";
  }
  if (row.value == ValueType::hex && !is_hex(entry.value)) {
    return "the value of " + name + " is not a number in hex digits";
  }
  // What the module cannot hold it refuses, once the values before it are set and saved.
  const std::string value = json_string(entry.value);
  if (row.value == ValueType::hex && row.width != 0 &&
      significant_digits(entry.value) > 2 * row.width) {
    return "the value of " + name + ", " + value + ", is over its " +
           std::to_string(8 * row.width) + " bits (" + std::string(2 * row.width, 'F') +
           " at most)";
  }
  if (row.value == ValueType::text && entry.value.size() > longest_text) {
    return "the value of " + name + ", " + value + ", is over its " + std::to_string(longest_text) +
           " characters";
  }
  return {};
}

} // namespace

bool read_profile(const char* path, Profile& profile) {
  std::string text;
  if (const int error = read_file_heeding_signals(path, text, largest_file); error != 0) {
    // A signal ended the wait for the profile: the tool ends by it, with nothing more to say.
    if (error == ECANCELED) return false;
    std::fprintf(stderr, "Unable to read the profile %s - %s\n", path, error_text(error));
    return false;
  }
  ProfileDocument document;
  if (JsonFault fault; !read_profile_document(text, document, fault)) {
    return fault_at(path, fault.place, fault.message);
  }
  profile = {};
  for (const ProfileEntry& entry : document.identity) {
    if (is_key_command(entry.name)) {
      return fault_at(path, entry.name_place, setting_fault(entry, find_command(entry.name)));
    }
    if (!is_command_for(entry.name, CommandUse::hardware_version)) continue;
    if (!is_hex(entry.value) || entry.value.size() > 4) {
      return fault_at(path, entry.value_place,
                      "the hardware version \"" + lower_letters(entry.name) +
                          "\" must be 1 to 4 hex digits");
    }
    profile.hv = entry.value;
  }
  for (const ProfileEntry& entry : document.parameters) {
    const CommandRow* row = find_command(entry.name);
    if (is_identity(entry.name)) {
      profile.skipped.push_back(lower_letters(entry.name));
      continue;
    }
    if (const std::string fault = setting_fault(entry, row); !fault.empty()) {
      return fault_at(path, entry.name_place, fault);
    }
    if (const std::string fault = value_fault(entry, *row); !fault.empty()) {
      return fault_at(path, entry.value_place, fault);
    }
    profile.settings.push_back({lower_letters(entry.name), entry.value});
  }
  std::stable_sort(profile.settings.begin(), profile.settings.end(),
                   [](const ProfileSetting& one, const ProfileSetting& other) {
                     return set_rank(one.name) < set_rank(other.name);
                   });
  return true;
}
