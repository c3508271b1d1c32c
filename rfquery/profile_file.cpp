#include "rfquery/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/error_text.h"
#include "base/exit_status.h"
#include "base/write_all.h"
#include "output/output.h"

namespace {

bool to_standard_output(const ProfileFile& file) { return file.path == "-"; }

void report(const ProfileFile& file, int error) {
  std::fprintf(stderr, "Unable to write the profile %s - %s\n", file.path.c_str(),
               error_text(error));
}

} // namespace

bool open_profile_file(const char* path, ProfileFile& file) {
  file.path = path;
  if (to_standard_output(file)) return true;
  // Beside the final name, so that the rename stays on one file system; a cron job's backup
  // is then the old profile or the new one, never half of one.
  file.part = file.path + ".part";
  file.fd = open(file.part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file.fd >= 0) return true;
  report(file, errno);
  return false;
}

int finish_profile_file(ProfileFile& file, const std::string& text, int status) {
  if (to_standard_output(file)) return print_output(text, status);
  int error = write_all(file.fd, text);
  if (close(file.fd) != 0 && error == 0 && errno != EINTR) error = errno;
  file.fd = -1;
  if (error == 0 && rename(file.part.c_str(), file.path.c_str()) != 0) error = errno;
  if (error == 0) return status;
  unlink(file.part.c_str());
  report(file, error);
  return exit_port_failure;
}

void drop_profile_file(ProfileFile& file) {
  if (file.fd < 0) return;
  close(file.fd);
  file.fd = -1;
  unlink(file.part.c_str());
}

bool is_folder(const std::string& path) {
  struct stat st {};
  const bool found = stat(path.c_str(), &st) == 0;
  int error = found ? 0 : errno;
  if (found && !S_ISDIR(st.st_mode)) error = ENOTDIR;
  if (error == 0 && access(path.c_str(), W_OK) != 0) error = errno;
  if (error == 0) return true;
  std::fprintf(stderr, "Unable to write profiles into %s - %s\n", path.c_str(), error_text(error));
  return false;
}
