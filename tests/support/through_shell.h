#pragma once
// A program started by a shell that first changes its own start: closed descriptors, limits.

#include <string>
#include <vector>

namespace test {

/// `argv` run by /bin/sh after `steps` (such as "ulimit -n 4" or "exec 2>&-").
inline std::vector<std::string> through_shell(const std::string& steps,
                                              const std::vector<std::string>& argv) {
  std::vector<std::string> shell = {"/bin/sh", "-c", steps + "; exec \"$0\" \"$@\""};
  shell.insert(shell.end(), argv.begin(), argv.end());
  return shell;
}

} // namespace test
