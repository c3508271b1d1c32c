/*
 * Takes confirmed values into stored profiles by rewriting each module's file whole. The local
 * module's address comes from network.json, so that file is read first, and nothing is touched
 * when it can't be. After that each module stands alone: a fault on one is noted and the loop goes
 * on, so earlier files stay updated.
 */
#include "rfnet/backup_update.h"

#include <algorithm>

#include "output/json.h"
#include "output/profile_document.h"
#include "rfnet/backup_file.h"
#include "rfnet/network_file.h"

namespace {

// Folds ASCII letters only, whatever the locale. Names of different length are unequal, since both
// ends are given to std::equal.
bool same_name(const std::string& one, const std::string& other) {
  return std::equal(one.begin(), one.end(), other.begin(), other.end(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
  });
}

NamedValues named(const std::vector<ProfileEntry>& entries) {
  NamedValues values;
  for (const ProfileEntry& entry : entries)
    values.emplace_back(entry.name, entry.value);
  return values;
}

} // namespace

std::string update_backup(const std::string& folder, const std::vector<Updated>& modules,
                          const std::vector<Assignment>& values, bool& failed) {
  failed = false;
  NetworkFile network;
  if (!read_network_file(folder, network)) {
    failed = true;
    return {};
  }
  std::size_t written = 0;
  std::string lacking;
  for (const Updated& module : modules) {
    const std::string address = module.address.empty() ? network.local : module.address;
    const std::string name = address + ".json";
    std::string text;
    ProfileDocument document;
    JsonFault fault;
    if (!read_backup_file(folder, name, text)) {
      failed = true;
      continue;
    }
    // Text that doesn't parse as a profile is named in the returned line but leaves `failed` as it
    // was.
    if (!read_profile_document(text, document, fault)) {
      lacking += " " + address;
      continue;
    }
    NamedValues parameters = named(document.parameters);
    for (const Assignment& value : values) {
      const auto it = std::find_if(parameters.begin(), parameters.end(), [&](const auto& each) {
        return same_name(each.first, value.name);
      });
      // A match keeps its place and its spelling: with "ap" stored as 1, a value AP=0 leaves "ap"
      // as 0. A name not yet there goes to the end.
      if (it != parameters.end()) {
        it->second = value.value;
      } else {
        parameters.emplace_back(value.name, value.value);
      }
    }
    if (!write_backup_file(folder, name, profile_text(named(document.identity), parameters))) {
      failed = true;
      continue;
    }
    ++written;
  }
  std::string said = "The backup in " + json_string(folder) + ": " + std::to_string(written) +
                     (written == 1 ? " profile" : " profiles") + " updated with " +
                     assignments_text(values) + "\n";
  if (!lacking.empty()) said += "Profiles that are no profile, left as they are:" + lacking + "\n";
  return said;
}
