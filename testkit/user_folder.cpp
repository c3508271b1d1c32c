/*
 * Finds a folder that another user can run programs from, and copies programs into it. The
 * constructor tries the candidate places in order and keeps the first that passes a chown, an
 * access check made as that user and a look at the mount flags. An empty path_ marks failure:
 * copy_of then returns early and the destructor removes nothing.
 */
#include "testkit/user_folder.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace test {

bool user_may(uid_t uid, const std::string& path, int mode) {
  const pid_t child = fork();
  if (child < 0) return false;
  // The groups go before setuid: once the child is the user, it has no privilege left to change
  // them.
  if (child == 0) {
    // Only async-signal-safe calls: the test process has threads.
    if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(2);
    _exit(access(path.c_str(), mode) == 0 ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Exit 1 (access denied), exit 2 (could not become the user) and death by a signal all count as
  // no.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

std::vector<std::string> candidates() {
  std::vector<std::string> places;
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && tmpdir[0] != '\0') places.emplace_back(tmpdir);
  for (const char* place : {"/tmp", "/var/tmp", "/dev/shm"})
    places.emplace_back(place);
  return places;
}

// Makes a folder under `place` that user `uid` owns and may use, or says why not.
std::string folder_under(const std::string& place, uid_t uid, std::string& why_not) {
  std::string folder = place + "/rftools-user-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    why_not = "cannot make a folder in " + place + " - " + std::strerror(errno);
    return "";
  }
  struct statvfs mount {};
  if (chown(folder.c_str(), uid, uid) != 0) {
    why_not =
        "cannot give " + folder + " to user " + std::to_string(uid) + " - " + std::strerror(errno);
  } else if (!user_may(uid, folder, R_OK | W_OK | X_OK)) {
    why_not = "user " + std::to_string(uid) + " cannot reach " + place;
  } else if (statvfs(folder.c_str(), &mount) != 0 || (mount.f_flag & ST_NOEXEC) != 0) {
    why_not = place + " is mounted noexec";
  } else {
    return folder;
  }
  // The folder exists but failed a check; it is still empty, so rmdir is enough.
  rmdir(folder.c_str());
  return "";
}

} // namespace

UserFolder::UserFolder(uid_t uid) : uid_(uid) {
  std::string reasons;
  for (const std::string& place : candidates()) {
    std::string why;
    path_ = folder_under(place, uid, why);
    if (!path_.empty()) return;
    reasons += (reasons.empty() ? "" : "; ") + why;
  }
  why_not_ = "no folder that user " + std::to_string(uid) + " can run a program from: " + reasons;
}

UserFolder::~UserFolder() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string UserFolder::copy_of(const std::string& program) {
  if (path_.empty()) return "";
  // Only the file name is kept: /a/tool and /b/tool share one copy, and the later call overwrites
  // it.
  const std::string copy = path_ + "/" + std::filesystem::path(program).filename().string();
  std::error_code error;
  std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing,
                             error);
  if (error) {
    why_not_ = "cannot copy " + program + " to " + path_ + " - " + error.message();
    return "";
  }
  // The copy belongs to this process's user, not to uid_, so the user runs it through the
  // permissions for others in 0755.
  if (chmod(copy.c_str(), 0755) != 0 || !user_may(uid_, copy, X_OK)) {
    why_not_ = "user " + std::to_string(uid_) + " may not run " + copy;
    return "";
  }
  return copy;
}

} // namespace test
