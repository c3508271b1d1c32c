#pragma once
// rfnet check DIR: every module of a backup against the network as it is now.

#include "cli/cli.h"
#include "line/serial_link.h"
#include "rfnet/backup_read.h"

/// A discovery, then every module's reads of its profile's settings, in flight at once. Prints
/// on standard output what differs on each module (as rfconfig --check does, under its name),
/// each module found that gave no values to hold, each node of the backup that the discovery
/// did not find, and each it found that the backup lacks (or with --json one object of the
/// four). Returns 1 when anything differs or is missing, 0 when nothing does, exit_no_answer
/// when a module found gave no values.
int check_network(const CommandLine& line, SerialLink& link, const Backup& backup, int passes);
