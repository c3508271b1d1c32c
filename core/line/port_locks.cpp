#include "line/port_locks.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Two programs on one module interleave their lines and corrupt its settings; serial
// terminal programs take this lock, so they and we keep out of each other's way.
bool flocked_elsewhere(int fd) { return flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK; }

// Some programs lock with fcntl() instead: any record lock of another process or descriptor.
bool record_locked(int fd) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) {
    // Kernels before 3.15 know only the per-process form.
    probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (errno != EINVAL || fcntl(fd, F_GETLK, &probe) != 0) return false;
  }
  return probe.l_type != F_UNLCK;
}

bool alive(pid_t pid) { return pid != getpid() && (kill(pid, 0) == 0 || errno == EPERM); }

// A program's name as a message may show it: its first word, printable ASCII, a '?' for
// any other byte (the text is another program's), at most 32 characters.
std::string shown_name(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \n");
  if (start == std::string_view::npos) return {};
  text = text.substr(start);
  text = text.substr(0, std::min<std::size_t>(text.find_first_of(" \n"), 32));
  std::string name(text);
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c <= ' ' || c > '~'; }, '?');
  return name;
}

// The name the process `pid` runs under, from /proc; empty when it cannot be read.
std::string process_name(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/comm";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char name[64];
  const ssize_t got = read(fd, name, sizeof name);
  close(fd);
  return got > 0 ? shown_name(std::string_view(name, static_cast<std::size_t>(got))) : "";
}

// The live process that the lock file `file` names, or 0: none, or a stale one, ignored.
// `name` gets the program's name as the file gives it after the pid, or else as the process
// runs.
pid_t lock_file_holder(const std::string& file, std::string& name) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  char content[64];
  const ssize_t got = read(fd, content, sizeof content);
  close(fd);
  if (got <= 0) return 0;
  const std::string_view text(content, static_cast<std::size_t>(got));
  const pid_t pid = lock_file_pid(text);
  if (pid <= 0 || !alive(pid)) return 0;
  // "      4321 minicom root\n": the word after the pid. The binary form names none.
  const std::size_t digits = text.find_first_of("0123456789");
  const std::size_t after = text.find_first_not_of("0123456789", digits);
  if (digits == text.find_first_not_of(' ') && after != std::string_view::npos &&
      text[after] == ' ') {
    name = shown_name(text.substr(after));
  }
  if (name.empty()) name = process_name(pid);
  return pid;
}

std::string file_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The path below /dev with each '/' made a '_', as minicom names its locks: pts_30 for
// /dev/pts/30. The file name alone for a path elsewhere.
std::string path_below_dev(std::string_view path) {
  constexpr std::string_view dev = "/dev/";
  if (path.substr(0, dev.size()) != dev) return file_name(path);
  std::string name(path.substr(dev.size()));
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

void add_name(std::vector<std::string>& names, std::string name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

// Programs lock a port by its device's file name (ttyUSB0 for /dev/ttyUSB0, 30 for
// /dev/pts/30) or by its path below /dev (pts_30); through a link such as
// /dev/serial/by-id/... by the names of the device it points to. `holder` gets the pid and
// the lock file that names it.
bool uucp_locked(const char* path, std::string& holder) {
  std::vector<std::string> names;
  add_name(names, file_name(path));
  add_name(names, path_below_dev(path));
  if (char* real = realpath(path, nullptr); real != nullptr) {
    add_name(names, file_name(real));
    add_name(names, path_below_dev(real));
    std::free(real);
  }
  // For tests only: a lock directory of their own in place of the system's.
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read at open, before any thread exists
  const char* const test_directory = std::getenv("RFTOOLS_LOCK_DIR");
  const std::vector<std::string> directories =
      test_directory != nullptr ? std::vector<std::string>{test_directory}
                                : std::vector<std::string>{"/var/lock", "/run/lock"};
  for (const std::string& directory : directories) {
    for (const std::string& name : names) {
      std::string lock_path = directory;
      lock_path += "/LCK..";
      lock_path += name;
      std::string program;
      if (const pid_t pid = lock_file_holder(lock_path, program); pid > 0) {
        holder = "pid " + std::to_string(pid);
        if (!program.empty()) holder += " " + program;
        holder += " in " + lock_path;
        return true;
      }
    }
  }
  return false;
}

} // namespace

pid_t lock_file_pid(std::string_view content) {
  std::string_view text = content;
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  int pid = 0;
  const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
  const std::string_view after(rest, static_cast<std::size_t>(text.data() + text.size() - rest));
  // Some programs add their name and user after the pid ("      4321 minicom root\n").
  if (error == std::errc() && rest != text.data() &&
      (after.empty() || after.front() == ' ' || after.front() == '\n')) {
    return pid > 0 ? pid : 0;
  }
  // Old UUCP wrote the pid as a binary int, which no text form can be.
  if (content.size() == sizeof pid && content.find_first_not_of(" \n0123456789") != content.npos) {
    std::memcpy(&pid, content.data(), sizeof pid);
    return pid > 0 ? pid : 0;
  }
  return 0;
}

bool port_in_use(int fd, const char* path, std::string& holder) {
  return record_locked(fd) || uucp_locked(path, holder) || flocked_elsewhere(fd);
}

bool wait_for_port(int fd, const char* path, long seconds, std::string& holder) {
  // Tasks queued behind one port take turns of a few seconds each: a look every 100 ms costs
  // nothing and loses little of a turn.
  constexpr timespec step{0, 100'000'000};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    // A signal (Ctrl-C) ends the wait; the tool then ends by it.
    if (nanosleep(&step, nullptr) != 0 && errno == EINTR) return false;
    holder.clear();
    if (!port_in_use(fd, path, holder)) return true;
  }
  return false;
}
