#pragma once
// The symlink that names rfsim's port (--link), made at start. One that an rfsim killed by
// SIGKILL left behind, pointing to a pseudo-terminal that no longer exists, is replaced; anything
// else of that name is someone else's and is kept.

#include <string>

namespace rfsim {

struct LinkMade {
  bool made = false;
  /// Why it was not made (after "cannot make the link PATH - "), or, when it was, empty or what
  /// was replaced, as a line to say.
  std::string words;
};

/// Makes `link` point to `port`, the pseudo-terminal this rfsim has opened.
LinkMade make_port_link(const std::string& port, const std::string& link);

} // namespace rfsim
