#include "line/port_list.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "line/ports.h"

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

// Only a serial driver's terminal can be a serial port: a folder or a plain file under a
// serial device's name is none, nor a device of another driver (a link to /dev/null). The
// kernel says whose a device is in /sys/dev/char/MAJOR:MINOR: a terminal's subsystem is "tty",
// and a serial port's has a device behind it (a virtual console has none). Nothing is opened.
bool is_device(const char* path) {
  struct stat status {};
  if (stat(path, &status) != 0 || !S_ISCHR(status.st_mode)) return false;
  const std::string sys = "/sys/dev/char/" + std::to_string(major(status.st_rdev)) + ":" +
                          std::to_string(minor(status.st_rdev));
  char subsystem[PATH_MAX];
  const ssize_t length = readlink((sys + "/subsystem").c_str(), subsystem, sizeof subsystem - 1);
  if (length <= 0) return false;
  const std::string_view kind(subsystem, static_cast<std::size_t>(length));
  struct stat device {};
  return (kind == "tty" || kind.ends_with("/tty")) && stat((sys + "/device").c_str(), &device) == 0;
}

// `path` as one shell word: as it is when it holds only characters that no shell splits at or
// expands, otherwise in single quotes, each ' in it as '\''.
std::string shell_word(const std::string& path) {
  constexpr std::string_view plain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                     "0123456789_-./:@%+,";
  if (!path.empty() && path.find_first_not_of(plain) == std::string::npos) return path;
  std::string word = "'";
  for (const char ch : path) {
    if (ch == '\'') {
      word += "'\\''";
    } else {
      word += ch;
    }
  }
  return word + "'";
}

} // namespace

void list_ports(std::FILE* to) {
  const std::string by_id = "/dev/serial/by-id/";
  for (const std::string& name : names_in(by_id.c_str(), "")) {
    const std::string link = by_id + name;
    char device[PATH_MAX];
    // A link whose device is gone names nothing present.
    if (realpath(link.c_str(), device) != nullptr && is_device(device))
      std::fprintf(to, "%s -> %s\n", shell_word(link).c_str(), shell_word(device).c_str());
  }
  for (const char* prefix : {"ttyUSB", "ttyACM"}) {
    for (const std::string& name : names_in("/dev", prefix)) {
      const std::string path = "/dev/" + name;
      if (is_device(path.c_str())) std::fprintf(to, "%s\n", shell_word(path).c_str());
    }
  }
  for (const PortEntry& row : port_table()) {
    if (is_device(row.path)) std::fprintf(to, "%s -> %s\n", row.name, row.path);
  }
}
