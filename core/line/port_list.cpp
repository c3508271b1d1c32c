#include "port_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ports.h"

namespace {

// The names in `directory` that start with `prefix`, sorted as people count: ttyUSB2 before
// ttyUSB10.
std::vector<std::string> names_in(const char* directory, const char* prefix) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory);
  if (dir == nullptr) return names;
  const std::size_t length = std::strlen(prefix);
  // NOLINTNEXTLINE(concurrency-mt-unsafe): one directory stream, read before any thread starts
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.' && std::strncmp(entry->d_name, prefix, length) == 0)
      names.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return strverscmp(a.c_str(), b.c_str()) < 0;
  });
  return names;
}

bool exists(const char* path) {
  struct stat status {};
  return stat(path, &status) == 0;
}

} // namespace

void list_ports(std::FILE* to) {
  const std::string by_id = "/dev/serial/by-id/";
  for (const std::string& name : names_in(by_id.c_str(), "")) {
    const std::string link = by_id + name;
    char device[PATH_MAX];
    // A link whose device is gone names nothing present.
    if (realpath(link.c_str(), device) != nullptr)
      std::fprintf(to, "%s -> %s\n", link.c_str(), device);
  }
  for (const char* prefix : {"ttyUSB", "ttyACM"}) {
    for (const std::string& name : names_in("/dev", prefix))
      std::fprintf(to, "/dev/%s\n", name.c_str());
  }
  for (const PortEntry& row : port_table()) {
    if (exists(row.path)) std::fprintf(to, "%s -> %s\n", row.name, row.path);
  }
}
