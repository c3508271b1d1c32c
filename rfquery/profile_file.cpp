#include "rfquery/profile_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/error_text.h"
#include "base/exit_status.h"
#include "base/write_all.h"
#include "output/output.h"

namespace {

bool to_standard_output(const ProfileFile& file) { return file.path == "-"; }

// After the run: a standard error that takes nothing holds the end up no longer than a second.
void report(const ProfileFile& file, const char* reason) {
  say_after_run("Unable to write the profile " + file.path + " - " + reason + "\n");
}

// What a file of `mode` is, as a message names it.
const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The mode a new file gets from the process's umask, read before any thread starts.
mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A temporary file's name: "." BASE "." PID ".XXXXXX", the pid of the run that writes it.
std::string temporary_prefix(const std::string& base) { return "." + base + "."; }
constexpr std::string_view temporary_suffix = ".XXXXXX";

// The pid in `name` when it is the name of a temporary file of `base`; 0 when it is none.
pid_t writer_of(std::string_view name, const std::string& base) {
  const std::string prefix = temporary_prefix(base);
  if (!name.starts_with(prefix) || name.size() <= prefix.size() + temporary_suffix.size()) return 0;
  const std::size_t end = name.size() - temporary_suffix.size();
  if (name[end] != '.') return 0;
  pid_t pid = 0;
  const char* first = name.data() + prefix.size();
  const auto [rest, failure] = std::from_chars(first, name.data() + end, pid);
  return failure == std::errc() && rest == name.data() + end && pid > 0 ? pid : 0;
}

// Removes the temporary files of `base` in `folder` that a run left when it was killed before
// its rename (SIGKILL, a crash): their writer is gone and nobody holds their lock. A run still
// writing one is alive, and holds its lock even where its pid is not ours to see.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the folder, then the name in it
void clear_stale_files(const std::string& folder, const std::string& base) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dir_fd = dirfd(dir);
  // NOLINTNEXTLINE(concurrency-mt-unsafe): one thread reads this folder's stream
  while (const dirent* entry = readdir(dir)) {
    const pid_t writer = writer_of(entry->d_name, base);
    if (writer == 0 || kill(writer, 0) == 0 || errno != ESRCH) continue;
    // No link is followed, and a FIFO planted under such a name does not hold the open.
    const int fd = openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat found {};
    if (fstat(fd, &found) == 0 && S_ISREG(found.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlinkat(dir_fd, entry->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

// A rename is kept over a crash only once its folder is on the disk too; a file system that
// cannot sync a folder has nothing more to do.
void sync_folder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

} // namespace

int open_profile_file(const char* path, ProfileFile& file) {
  file.path = path;
  if (to_standard_output(file)) return exit_completed;
  // The target is replaced by a rename, which follows no link: a link there is replaced, and
  // what is no file (a device, a FIFO, a folder) is left alone.
  struct stat found {};
  bool replaces_file = false;
  if (lstat(path, &found) == 0) {
    if (S_ISREG(found.st_mode)) {
      replaces_file = true;
    } else if (!S_ISLNK(found.st_mode)) {
      report(file,
             (std::string("it is ") + kind_of(found.st_mode) + ", not a regular file").c_str());
      return exit_usage;
    }
  } else if (errno != ENOENT) {
    report(file, error_text(errno));
    return exit_port_failure;
  }
  // The permissions of the file it replaces (not its set-id bits), or those of a new file.
  const mode_t mode = replaces_file ? found.st_mode & 0777 : new_file_mode();
  // A name of its own in the target's folder, made with O_EXCL: no other run shares it, no
  // link planted there is followed, and the rename stays on one file system.
  const std::size_t slash = file.path.rfind('/');
  const std::string base = slash == std::string::npos ? file.path : file.path.substr(slash + 1);
  const std::string folder = folder_of(file.path);
  clear_stale_files(folder, base);
  std::string name = folder + "/" + temporary_prefix(base) + std::to_string(getpid()) +
                     std::string(temporary_suffix);
  file.fd = mkostemp(name.data(), O_CLOEXEC);
  if (file.fd < 0) {
    report(file, error_text(errno));
    return exit_port_failure;
  }
  file.temporary = name;
  // Held until the end of the run, however it ends: the next save then knows the file is in
  // use. Without it (a file system without locks) the pid in its name still says so.
  flock(file.fd, LOCK_EX | LOCK_NB);
  if (fchmod(file.fd, mode) != 0) {
    const int error = errno;
    drop_profile_file(file);
    report(file, error_text(error));
    return exit_port_failure;
  }
  return exit_completed;
}

int finish_profile_file(ProfileFile& file, const std::string& text, int status) {
  if (to_standard_output(file)) return print_output(text, status);
  int error = write_all(file.fd, text);
  // On the disk before it takes the name: a crash leaves the old profile or the new one.
  if (error == 0 && fsync(file.fd) != 0) error = errno;
  if (close(file.fd) != 0 && error == 0 && errno != EINTR) error = errno;
  file.fd = -1;
  if (error == 0 && rename(file.temporary.c_str(), file.path.c_str()) != 0) error = errno;
  if (error == 0) {
    sync_folder(folder_of(file.path));
    return status;
  }
  unlink(file.temporary.c_str());
  report(file, error_text(error));
  return exit_port_failure;
}

void drop_profile_file(ProfileFile& file) {
  if (file.fd < 0) return;
  close(file.fd);
  file.fd = -1;
  unlink(file.temporary.c_str());
}

int check_folder(const std::string& path) {
  struct stat st {};
  const bool found = stat(path.c_str(), &st) == 0;
  if (found && !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr,
                 "Unable to write profiles into %s - it is no folder: give --remote all --save "
                 "a folder, one profile a node, or - for standard output\n",
                 path.c_str());
    return exit_usage;
  }
  if (found && access(path.c_str(), W_OK | X_OK) == 0) return exit_completed;
  std::fprintf(stderr, "Unable to write profiles into %s - %s\n", path.c_str(), error_text(errno));
  return exit_port_failure;
}
