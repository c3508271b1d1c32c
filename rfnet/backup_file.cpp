#include "rfnet/backup_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "base/error_text.h"
#include "base/exit_status.h"
#include "base/read_file.h"
#include "output/json.h"
#include "rfquery/profile_file.h"
#include "run/file_input.h"

namespace {

// More than any profile or list of twenty nodes takes.
constexpr std::size_t largest_file = 1 << 20;

} // namespace

int backup_folder_fits(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (fs::exists(status) && !fs::is_directory(status)) {
    std::fprintf(stderr, "Unable to write the backup into %s - it is no folder\n",
                 json_string(folder).c_str());
    return exit_usage;
  }
  // A folder that is not there yet is made once the run has read something to write; what
  // would stop that is said now, before anything is sent: the nearest folder that is there
  // takes the new one.
  fs::path there = fs::path(folder).lexically_normal();
  while (!fs::exists(fs::status(there, error)) && there.has_relative_path())
    there = there.parent_path();
  if (there.empty()) there = ".";
  const int fault = !fs::is_directory(fs::status(there, error)) ? ENOTDIR
                    : access(there.c_str(), W_OK | X_OK) != 0   ? errno
                                                                : 0;
  if (fault == 0) return exit_completed;
  std::fprintf(stderr, "Unable to %s %s - %s\n",
               fs::exists(status) ? "write the backup into" : "make the backup folder",
               json_string(folder).c_str(), error_text(fault));
  return exit_port_failure;
}

bool make_backup_folder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!error) return true;
  std::fprintf(stderr, "Unable to make the backup folder %s - %s\n", json_string(folder).c_str(),
               error.message().c_str());
  return false;
}

bool write_backup_file(const std::string& folder, const std::string& name, std::string_view text) {
  // As rfquery --save writes a profile: a temporary file of its own in the folder, written
  // whole, synced and renamed onto the target; a target that is no regular file is refused.
  ProfileFile file;
  const std::string path = folder + "/" + name;
  if (open_profile_file(path.c_str(), file) != exit_completed) return false;
  return finish_profile_file(file, std::string(text), exit_completed) == exit_completed;
}

bool read_backup_file(const std::string& folder, const std::string& name, std::string& text) {
  const std::string path = folder + "/" + name;
  if (const int error = read_file_heeding_signals(path.c_str(), text, largest_file); error != 0) {
    // A signal ended the wait for a FIFO's writer: the tool ends by it, with nothing to say.
    if (error == ECANCELED) return false;
    std::fprintf(stderr, "Unable to read %s - %s\n", path.c_str(), error_text(error));
    return false;
  }
  return true;
}
