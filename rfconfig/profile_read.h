#pragma once
// rfconfig --load: a profile file read and held against the catalog, before anything is sent.

#include <string>
#include <vector>

/// A setting of the profile, its name lower case.
struct ProfileSetting {
  std::string name;
  std::string value;
};

struct Profile {
  std::string hv; ///< the hardware version it came from; empty when it names none
  /// The settings in the order they are set: the catalog's, with BD AP ID CH last.
  std::vector<ProfileSetting> settings;
  /// The identity parameters that stood among the settings (sh, sl, hv, vr): never written.
  std::vector<std::string> skipped;
};

/// Reads the profile at `path` into `profile`. False after one line on standard error naming
/// the file and, for a fault in it, the line and column: unreadable, not JSON, another format
/// or version, a key (ky, nk), a parameter the catalog lacks or that is no setting, a value
/// that is empty, not hex digits for a number, or holds a control character such as a line end.
bool read_profile(const char* path, Profile& profile);
