/*
 * Loads a backup folder into memory: network.json gives the list of modules, the local one last,
 * and each ADDRESS.json present fills in its module, while one that cannot be read fails the whole
 * load.
 */
#include "rfnet/backup_read.h"

#include <unistd.h>

bool read_backup(const std::string& folder, Backup& backup) {
  if (!read_network_file(folder, backup.network)) return false;
  for (const BackupNode& node : backup.network.nodes)
    backup.modules.push_back({node.address, node.ni, false, false, {}});
  backup.modules.push_back({backup.network.local, {}, true, false, {}});
  for (BackupProfile& module : backup.modules) {
    const std::string path = folder + "/" + module.address + ".json";
    if (access(path.c_str(), F_OK) != 0) continue;
    if (!read_profile(path.c_str(), module.profile)) return false;
    module.found = true;
  }
  return true;
}
