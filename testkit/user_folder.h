#pragma once
// A folder for a program that a test runs as another user. The build may lie where that user
// cannot go (a clone in root's home, a 0700 folder from mktemp -d, a TMPDIR of root's own), so
// the program runs from a copy in a folder the user owns and reaches from /.

#include <sys/types.h>

#include <string>

namespace test {

class UserFolder {
public:
  /// Makes the folder under TMPDIR, or else /tmp, /var/tmp or /dev/shm: the first that user
  /// `uid` can reach and run programs from. It needs root, to give the folder to the user.
  explicit UserFolder(uid_t uid);
  UserFolder(const UserFolder&) = delete;
  UserFolder& operator=(const UserFolder&) = delete;
  /// Removes the folder and all it holds.
  ~UserFolder();
  /// The folder, without a trailing '/'; empty when none could be made (see why_not).
  const std::string& path() const { return path_; }
  /// A copy of `program` in the folder that the user may run, or empty (see why_not).
  std::string copy_of(const std::string& program);
  /// Why there is no folder or no copy, in one line for a skip.
  const std::string& why_not() const { return why_not_; }

private:
  uid_t uid_;
  std::string path_;
  std::string why_not_;
};

/// Whether user `uid` (in its own group, without others) may access `path` in `mode`, as
/// access(2) takes it: R_OK, W_OK, X_OK. Asks a child process that has become the user.
bool user_may(uid_t uid, const std::string& path, int mode);

} // namespace test
