/*
 * Turns a path to a backup's folder, or to the network.json in it, into the list of its nodes,
 * left untouched on failure.
 */
#include "rfnet/roster.h"

#include <cstdio>
#include <filesystem>

#include "output/json.h"

bool read_roster(const std::string& path, std::vector<BackupNode>& nodes) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path given(path);
  std::string folder = path;
  if (!fs::is_directory(given, error)) {
    if (given.filename() != "network.json") {
      std::fprintf(stderr, "The roster %s is neither a backup's folder nor its network.json\n",
                   json_string(path).c_str());
      return false;
    }
    // "old/network.json" gives "old"; a bare "network.json" has no parent, so the current folder
    // is read.
    folder = given.has_parent_path() ? given.parent_path().string() : ".";
  }
  NetworkFile network;
  if (!read_network_file(folder, network)) return false;
  nodes = std::move(network.nodes);
  return true;
}
