#pragma once
// rfnet set --update DIR: the values a change confirmed, taken into the backup in DIR, so that a
// later check finds no drift where the change was meant.

#include <string>
#include <vector>

#include "rfnet/assignments.h"

/// A module whose values the change confirmed: its 16-hex-digit address, or empty for the
/// local module.
struct Updated {
  std::string address;
};

/// Sets `values` in the profile of each of `modules` in the backup `folder`, each file written
/// the careful way. Returns the line that says what it did, or after a fault names the file
/// (empty `written` then).
std::string update_backup(const std::string& folder, const std::vector<Updated>& modules,
                          const std::vector<Assignment>& values, bool& failed);
