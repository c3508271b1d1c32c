#include "line/line_memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>

#include "base/write_all.h"

namespace {

constexpr std::string_view heading = "rftools line 1\n";
// A record is a few dozen bytes: anything longer is no record of ours.
constexpr std::size_t longest_record = 256;

// The record of `identity` in `directory`.
std::string record_path(const std::string& directory, const DeviceIdentity& identity) {
  // Device 188:0 in /run/lock gives /run/lock/rftools-line.188.0. The name holds no user, so all
  // users of a device share one record per directory.
  std::string path = directory;
  path += "/rftools-line.";
  path += std::to_string(major(identity.device));
  path += '.';
  path += std::to_string(minor(identity.device));
  return path;
}

// Takes "WORD NUMBER\n" off the front of `text`.
template <class Number>
bool take_field(std::string_view& text, std::string_view word, Number& value) {
  // The word must be followed by a blank and more text, so "device" does not match "devices 5".
  if (text.substr(0, word.size()) != word || text.size() <= word.size() ||
      text[word.size()] != ' ') {
    return false;
  }
  text.remove_prefix(word.size() + 1);
  const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must end at a newline inside `text`: "12" cut off before its newline is refused, as
  // is "12x". By then the word is already gone from `text`, so a caller must stop at the first
  // false.
  if (error != std::errc() || rest == text.data() || rest == text.data() + text.size() ||
      *rest != '\n') {
    return false;
  }
  text.remove_prefix(static_cast<std::size_t>(rest - text.data()) + 1);
  return true;
}

// The fields the first release's records end without: the frames.
bool take_frames(std::string_view& text, LineMemory& memory) {
  unsigned frame_id = 0;
  if (!take_field(text, "next-frame-id", frame_id) || frame_id > 0xFF ||
      !take_field(text, "discovery-end", memory.discovery_end_ns) || memory.discovery_end_ns < 0 ||
      !text.empty()) {
    return false;
  }
  memory.next_frame_id = static_cast<std::uint8_t>(frame_id);
  return true;
}

// O_NONBLOCK keeps open() from waiting for a writer when the name is a FIFO. Type, size and owner
// are taken from the open descriptor, so they belong to the very file that is read, even if the
// name is replaced meanwhile.
bool read_file(const std::string& path, std::string& text, bool& own) {
  // Not through a link: the directory is every user's, and a link there is anybody's.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::size_t>(st.st_size) <= longest_record;
  if (ok) {
    char buffer[longest_record];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    ok = got > 0;
    if (ok) text.assign(buffer, static_cast<std::size_t>(got));
    own = st.st_uid == geteuid();
  }
  close(fd);
  return ok;
}

// The record of the user's own beside the device's, for when the device's cannot be replaced:
// in a sticky directory such as /run/lock, one another user wrote.
std::string own_record_path(const std::string& directory, const DeviceIdentity& identity) {
  return record_path(directory, identity) + ".u" + std::to_string(geteuid());
}

// Whether `name` is the name of a user's own record beside the device's `device_name`.
bool users_record_name(std::string_view name, std::string_view device_name) {
  if (name.size() <= device_name.size() + 2 || name.substr(0, device_name.size()) != device_name ||
      name.substr(device_name.size(), 2) != ".u")
    return false;
  name.remove_prefix(device_name.size() + 2);
  return name.find_first_not_of("0123456789") == std::string_view::npos;
}

// The device's record in `directory`, then every user's own.
std::vector<std::string> record_paths(const std::string& directory,
                                      const DeviceIdentity& identity) {
  std::vector<std::string> paths = {record_path(directory, identity)};
  const std::string device_name = paths.front().substr(directory.size() + 1);
  if (DIR* folder = opendir(directory.c_str())) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): one thread reads this folder's stream
    while (const dirent* entry = readdir(folder)) {
      if (users_record_name(entry->d_name, device_name))
        paths.push_back(directory + "/" + entry->d_name);
    }
    closedir(folder);
  }
  return paths;
}

bool write_record_at(const std::string& path, std::string_view text) {
  std::string part = path + ".XXXXXX";
  // mkstemp() makes a file of its own (O_EXCL), never one a link points to.
  const int fd = mkostemp(part.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fchmod(fd, 0644) == 0 && write_all(fd, text) == 0;
  ok = close(fd) == 0 && ok;
  // rename() replaces a link itself, not what it points to.
  ok = ok && rename(part.c_str(), path.c_str()) == 0;
  if (!ok) unlink(part.c_str());
  return ok;
}

bool write_record(const std::string& directory, const DeviceIdentity& identity,
                  const std::string& text) {
  if (write_record_at(record_path(directory, identity), text)) {
    // The user's own record beside it is older now: it would only mislead.
    unlink(own_record_path(directory, identity).c_str());
    return true;
  }
  return write_record_at(own_record_path(directory, identity), text);
}

bool writable_directory(const char* path) {
  return path != nullptr && path[0] == '/' && access(path, W_OK | X_OK) == 0;
}

} // namespace

std::string line_record_text(const DeviceIdentity& identity, const LineMemory& memory) {
  std::string text(heading);
  text += "device " + std::to_string(identity.device) + "\n";
  text += "inode " + std::to_string(identity.inode) + "\n";
  text += "changed " + std::to_string(identity.changed_ns) + "\n";
  text += "last-byte " + std::to_string(memory.last_byte_ns) + "\n";
  text += "guard-time " + std::to_string(memory.guard_time_ms) + "\n";
  text += "next-frame-id " + std::to_string(memory.next_frame_id) + "\n";
  text += "discovery-end " + std::to_string(memory.discovery_end_ns) + "\n";
  return text;
}

bool read_line_record(std::string_view text, const DeviceIdentity& identity, LineMemory& memory) {
  if (text.substr(0, heading.size()) != heading) return false;
  text.remove_prefix(heading.size());
  DeviceIdentity found;
  LineMemory read;
  const bool whole = take_field(text, "device", found.device) &&
                     take_field(text, "inode", found.inode) &&
                     take_field(text, "changed", found.changed_ns) &&
                     take_field(text, "last-byte", read.last_byte_ns) &&
                     take_field(text, "guard-time", read.guard_time_ms) &&
                     (text.empty() || take_frames(text, read));
  if (!whole || found.device != identity.device || found.inode != identity.inode ||
      found.changed_ns != identity.changed_ns || read.guard_time_ms < 0) {
    return false;
  }
  memory = read;
  return true;
}

bool device_identity(int fd, DeviceIdentity& identity) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  identity.device = st.st_rdev;
  identity.inode = st.st_ino;
  // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
  identity.changed_ns =
      static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

std::vector<std::string> line_memory_directories() {
  std::vector<std::string> directories;
  // For tests only: a lock directory of their own in place of the system's.
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read at the start and the end of a run, by one thread
  if (const char* test_directory = std::getenv("RFTOOLS_LOCK_DIR"); test_directory != nullptr) {
    directories.emplace_back(test_directory);
    return directories;
  }
  if (writable_directory("/run/lock")) directories.emplace_back("/run/lock");
  // NOLINTNEXTLINE(concurrency-mt-unsafe): as above
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); writable_directory(runtime)) {
    directories.emplace_back(runtime);
  }
  return directories;
}

RecalledLine recall_line(const DeviceIdentity& identity,
                         const std::vector<std::string>& directories) {
  RecalledLine recalled;
  std::int64_t own_latest = 0;
  for (const std::string& directory : directories) {
    for (const std::string& path : record_paths(directory, identity)) {
      std::string text;
      bool own = false;
      LineMemory memory;
      if (!read_file(path, text, own) || !read_line_record(text, identity, memory)) continue;
      if (!recalled.found || memory.last_byte_ns > recalled.memory.last_byte_ns) {
        recalled.memory.last_byte_ns = memory.last_byte_ns;
        // The frames of the run that was the last on the line.
        recalled.memory.next_frame_id = memory.next_frame_id;
        recalled.memory.discovery_end_ns = memory.discovery_end_ns;
      }
      recalled.found = true;
      if (own && (!recalled.own || memory.last_byte_ns > own_latest)) {
        own_latest = memory.last_byte_ns;
        recalled.memory.guard_time_ms = memory.guard_time_ms;
        recalled.own = true;
      }
    }
  }
  return recalled;
}

void remember_line(const DeviceIdentity& identity, const LineMemory& memory,
                   const std::vector<std::string>& directories) {
  const std::string text = line_record_text(identity, memory);
  for (const std::string& directory : directories) {
    // An older record may remain in a later directory; recall_line() copes by comparing the last
    // byte times.
    if (write_record(directory, identity, text)) return;
  }
}
