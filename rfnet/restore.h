#pragma once
// rfnet restore DIR [ADDRESS...]: each module (or those named) back to its profile of the
// backup, only what differs. The parameters that decide reach stay as the network has them
// (--with-network: they change too, the way rfnet set changes them: the whole network at once).

#include <vector>

#include "cli/cli.h"
#include "line/serial_link.h"
#include "rfnet/backup_read.h"
#include "rfnet/net_options.h"
#include "rfnet/net_run.h"

/// A module to restore and the profile it gets.
struct Restoring {
  const BackupProfile* module;
  Member member; ///< where the profile goes: the module itself, or with --onto its replacement
  /// --onto ni:NAME: the replacement's NI, found by a discovery once the line is open.
  std::string onto_name = {};
};

/// The modules of `addresses` (none: every module of the backup with a profile), each a 64-bit
/// address or ni:NAME (the NI the backup gives it), or with --onto the one profile named onto
/// the new module. False after one line on stderr: an address that is none, a name that no
/// module or more than one has, one the backup holds no profile of, --onto without exactly one.
bool choose_restoring(const NetOptions& own, const Backup& backup,
                      const std::vector<char*>& addresses, std::vector<Restoring>& restoring);
/// Runs the restore on the open `link` and reports each module's changes as rfconfig --load
/// does (with --check on standard output, nothing set; with --json an object keyed by address).
/// With --with-network the reach follows as rfnet set changes it, held against `roster`.
int restore_network(const CommandLine& line, const NetOptions& own, SerialLink& link,
                    const std::vector<Restoring>& restoring, const std::vector<BackupNode>& roster);
