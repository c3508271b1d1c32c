#pragma once
// Where rfquery --save puts the profile: a file, written whole or not at all, or standard
// output.

#include <string>

/// A profile file on its way: written beside its final name, then renamed onto it.
struct ProfileFile {
  std::string path; ///< the final name; "-": standard output
  std::string part; ///< the file being written
  int fd = -1;
};

/// Opens `file.part` for `path`, before anything is sent: a folder that cannot take the file
/// is known at once. False after "Unable to write the profile PATH - REASON".
bool open_profile_file(const char* path, ProfileFile& file);
/// Writes `text` and puts the file in place (or prints it, for "-"). Returns `status`, or
/// exit_port_failure after saying why it could not.
int finish_profile_file(ProfileFile& file, const std::string& text, int status);
/// Removes the unfinished file: the run gave no profile.
void drop_profile_file(ProfileFile& file);
