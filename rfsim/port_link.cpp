#include "rfsim/port_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "base/error_text.h"

namespace rfsim {

namespace {

// A Unix 98 pseudo-terminal's name: an entry of /dev/pts.
bool names_pseudo_terminal(std::string_view path) {
  constexpr std::string_view folder = "/dev/pts/";
  return path.starts_with(folder) && path.size() > folder.size() &&
         path.substr(folder.size()).find('/') == std::string_view::npos;
}

std::string target_of(const std::string& link) {
  char target[4096];
  const ssize_t length = readlink(link.c_str(), target, sizeof target);
  if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) return {};
  return {target, static_cast<std::size_t>(length)};
}

// Points `link` to `port` in one step, over what is there: never a moment without a link, and
// never the removal of something that appeared in between under another name.
bool replace_link(const std::string& port, const std::string& link) {
  const std::string fresh = link + ".rfsim-" + std::to_string(getpid());
  if (symlink(port.c_str(), fresh.c_str()) != 0) return false;
  if (rename(fresh.c_str(), link.c_str()) == 0) return true;
  const int reason = errno;
  unlink(fresh.c_str());
  errno = reason;
  return false;
}

} // namespace

LinkMade make_port_link(const std::string& port, const std::string& link) {
  if (symlink(port.c_str(), link.c_str()) == 0) return {true, {}};
  if (errno != EEXIST) return {false, error_text(errno)};
  struct stat entry {};
  if (lstat(link.c_str(), &entry) != 0) return {false, error_text(errno)};
  if (!S_ISLNK(entry.st_mode)) return {false, "a file that is not a link is there"};
  const std::string target = target_of(link);
  if (!names_pseudo_terminal(target)) {
    return {false, "it points to " + target + ", not a pseudo-terminal"};
  }
  // A pseudo-terminal that exists is somebody's, unless it is this rfsim's own: the killed
  // one's number, given out again.
  struct stat pointed {};
  struct stat own {};
  const bool exists = stat(target.c_str(), &pointed) == 0;
  const bool ours = exists && stat(port.c_str(), &own) == 0 && pointed.st_rdev == own.st_rdev &&
                    S_ISCHR(pointed.st_mode);
  if (exists && !ours) return {false, "it points to " + target + ", a pseudo-terminal in use"};
  if (!replace_link(port, link)) return {false, error_text(errno)};
  return {true, "replaced the stale link " + link + " (it pointed to " + target +
                    ", a pseudo-terminal that no longer exists)"};
}

} // namespace rfsim
