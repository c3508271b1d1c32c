#include "rfnet/backup_file.h"

#include <cstdio>

#include "base/error_text.h"
#include "base/exit_status.h"
#include "base/read_file.h"
#include "rfquery/profile_file.h"

namespace {

// More than any profile or list of twenty nodes takes.
constexpr std::size_t largest_file = 1 << 20;

} // namespace

int backup_folder_fits(const std::string& folder) { return check_folder(folder); }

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
  if (const int error = read_whole_file(path.c_str(), text, largest_file); error != 0) {
    std::fprintf(stderr, "Unable to read %s - %s\n", path.c_str(), error_text(error));
    return false;
  }
  return true;
}
