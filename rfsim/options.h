#pragma once
// rfsim's command line.

#include <string>

#include "rfsim/module.h"

namespace rfsim {

struct Options {
  Settings settings;
  std::string link;    ///< a symlink to the port, made at start and removed at exit
  std::string log;     ///< a file that gets each chunk received, with its time
  bool daemon = false; ///< go on in the background once the port and link exist
  bool help = false;
  bool version = false;
};

/// Parses the command line into `options`. False, with `error` saying what is wrong, when an
/// option or its value is not one rfsim takes.
bool parse_options(int argc, char** argv, Options& options, std::string& error);

/// The --help text.
extern const char* const usage_text;

} // namespace rfsim
