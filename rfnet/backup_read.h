#pragma once
// A backup read back for check and restore: its network.json and the profile of each module.

#include <string>
#include <vector>

#include "rfconfig/profile_read.h"
#include "rfnet/network_file.h"

/// One module of the backup and its profile.
struct BackupProfile {
  std::string address; ///< 16 hex digits
  std::string ni;      ///< as the discovery of the backup gave it; empty for the local module
  bool local = false;
  bool found = false; ///< the backup holds its profile (one that did not answer has none)
  Profile profile;
};

struct Backup {
  NetworkFile network;
  std::vector<BackupProfile> modules; ///< the nodes of network.json, then the local module
};

/// Reads `folder`'s network.json and the profile of each module it names. False after one line
/// on stderr naming the file at fault; a profile that is not there is no fault.
bool read_backup(const std::string& folder, Backup& backup);
