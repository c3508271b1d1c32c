#include "rfnet/backup_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/error_text.h"
#include "base/read_file.h"
#include "base/write_all.h"

namespace {

// More than any profile or list of twenty nodes takes.
constexpr std::size_t largest_file = 1 << 20;

bool report(const char* what, const std::string& path, int error) {
  std::fprintf(stderr, "Unable to %s %s - %s\n", what, path.c_str(), error_text(error));
  return false;
}

// The mode a file gets from open(0666): what the user's umask leaves. The tool has one thread,
// so the umask read and put back is no race.
mode_t created_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

} // namespace

bool backup_folder_fits(const std::string& folder) {
  struct stat st {};
  int error = stat(folder.c_str(), &st) == 0 ? 0 : errno;
  if (error == 0 && !S_ISDIR(st.st_mode)) error = ENOTDIR;
  if (error == 0 && access(folder.c_str(), W_OK | X_OK) != 0) error = errno;
  if (error == 0) return true;
  std::fprintf(stderr, "Unable to write the backup into %s - %s\n", folder.c_str(),
               error_text(error));
  return false;
}

bool write_backup_file(const std::string& folder, const std::string& name, std::string_view text) {
  const std::string path = folder + "/" + name;
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return report("write", path, EEXIST);
  std::vector<char> part(path.begin(), path.end());
  const std::string suffix = ".XXXXXX";
  part.insert(part.end(), suffix.begin(), suffix.end());
  part.push_back('\0');
  const int fd = mkostemp(part.data(), O_CLOEXEC);
  if (fd < 0) return report("write", path, errno);
  int error = fchmod(fd, created_mode()) == 0 ? 0 : errno;
  if (error == 0) error = write_all(fd, text);
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0 && rename(part.data(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(part.data());
    return report("write", path, error);
  }
  // The rename itself is on the disk once the folder is.
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

bool read_backup_file(const std::string& folder, const std::string& name, std::string& text) {
  const std::string path = folder + "/" + name;
  if (const int error = read_whole_file(path.c_str(), text, largest_file); error != 0)
    return report("read", path, error);
  return true;
}
