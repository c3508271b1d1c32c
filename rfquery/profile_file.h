#pragma once
// Where rfquery --save puts the profile: a file, written whole or not at all, or standard
// output.

#include <sys/types.h>

#include <string>

/// A profile file on its way: a temporary file of its own in the target's folder
/// (".NAME.PID.XXXXXX", locked while the run writes it), renamed onto the target once written
/// whole.
struct ProfileFile {
  std::string path;      ///< the final name; "-": standard output
  std::string temporary; ///< the file being written
  int fd = -1;
};

/// Makes the temporary file for `path`, before anything is sent: a target that is no regular
/// file, or a folder that cannot take the file, is known at once. The temporary files of
/// `path` that a run killed before its rename left (their run gone, their lock free) go first.
/// Returns exit_completed, or after "Unable to write the profile PATH - REASON" exit_usage for
/// a target that is no regular file (a device, a FIFO, a folder) and exit_port_failure for one
/// that cannot be written.
int open_profile_file(const char* path, ProfileFile& file);
/// Writes `text`, syncs it and renames it onto the target (or prints it, for "-"). Returns
/// `status`, or exit_port_failure after saying why it could not.
int finish_profile_file(ProfileFile& file, const std::string& text, int status);
/// Whether `path` is a folder that profiles can be written into: exit_completed, or after
/// "Unable to write profiles into PATH - REASON" exit_usage for what is no folder and
/// exit_port_failure for a folder that cannot be written.
int check_folder(const std::string& path);
/// Removes the unfinished file: the run gave no profile.
void drop_profile_file(ProfileFile& file);
