#pragma once
// rfconfig --load: a profile onto the module in one session. The reads of the module's values
// come first; then, from their answers, the sets of what differs (BD AP ID CH last), a read
// back of each value set, and atwr; the session's close applies them (atcn, or AC in API mode).

#include "cli/cli.h"
#include "line/serial_link.h"
#include "rfconfig/config_options.h"
#include "rfconfig/profile_read.h"

/// Runs the load that `own` asks for on the open `link` and reports it: each change on standard
/// error (with
/// --check on standard output, and nothing set), or with --json the summary on standard
/// output. Returns the exit status: 1 for --check when the module differs, 2 for a profile of
/// another family, 3 when the module refused a value or did not read back the one set, or
/// the session cannot carry a value (a leading blank in command mode).
int load_profile(const CommandLine& line, const ConfigOptions& own, SerialLink& link,
                 const Profile& profile);
