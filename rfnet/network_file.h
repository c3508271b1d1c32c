#pragma once
// A backup's network.json: the local module's address, the nodes a discovery found with their
// NI, and the time of the backup.

#include <string>
#include <vector>

struct BackupNode {
  std::string address; ///< 16 hex digits
  std::string ni;
};

struct NetworkFile {
  std::string local; ///< the local module's address
  std::vector<BackupNode> nodes;
  std::string time; ///< UTC, as 2026-12-21T01:30:00Z
};

/// The document, one member a line, ending in a line end.
std::string network_text(const NetworkFile& network);
/// Reads DIR/network.json. False after one line on stderr naming the file and what is wrong.
bool read_network_file(const std::string& folder, NetworkFile& network);
/// The time now, as network.json gives it.
std::string backup_time();
