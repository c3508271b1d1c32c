#pragma once
// The files of a backup, each written the careful way: a new file of a name no one else can
// have beside its target, written whole, flushed to the disk, then renamed over the target, so
// that a reader sees the old file or the new one, never half of one.

#include <string>
#include <string_view>

/// Whether `folder` is a folder that files can be written into, or one that can be made:
/// exit_completed, or the status to end with after the line that says why (exit_usage for a
/// path that is there and no folder).
int backup_folder_fits(const std::string& folder);
/// Makes `folder` and the folders above it that are not there. False after "Unable to make the
/// backup folder FOLDER - REASON".
bool make_backup_folder(const std::string& folder);
/// Writes `text` as `folder`/`name`, as rfquery --save writes a profile. False after "Unable to
/// write the profile FILE - REASON".
bool write_backup_file(const std::string& folder, const std::string& name, std::string_view text);
/// Reads `folder`/`name` whole into `text`. False after "Unable to read FILE - REASON".
bool read_backup_file(const std::string& folder, const std::string& name, std::string& text);
