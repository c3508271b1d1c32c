#pragma once
// The files of a backup, each written the careful way: a new file of a name no one else can
// have beside its target, written whole, flushed to the disk, then renamed over the target, so
// that a reader sees the old file or the new one, never half of one.

#include <string>
#include <string_view>

/// Whether `folder` is a folder that files can be written into: exit_completed, or the status
/// to end with after "Unable to write profiles into FOLDER - REASON".
int backup_folder_fits(const std::string& folder);
/// Writes `text` as `folder`/`name`, as rfquery --save writes a profile. False after "Unable to
/// write the profile FILE - REASON".
bool write_backup_file(const std::string& folder, const std::string& name, std::string_view text);
/// Reads `folder`/`name` whole into `text`. False after "Unable to read FILE - REASON".
bool read_backup_file(const std::string& folder, const std::string& name, std::string& text);
