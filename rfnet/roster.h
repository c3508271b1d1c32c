#pragma once
// The roster of a change: the nodes that must be there, from a backup (its folder, or its
// network.json named as a file).

#include <string>
#include <vector>

#include "rfnet/network_file.h"

/// Reads the nodes of the backup at `path`. False after one line on stderr naming the path or
/// the file at fault.
bool read_roster(const std::string& path, std::vector<BackupNode>& nodes);
