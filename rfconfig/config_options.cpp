/*
 * Builds the table of rfconfig's own options, whose actions store what was given in the caller's
 * ConfigOptions, and judges whether those options go together. That can be judged only once all
 * are read, since --check may stand before --load.
 */
#include "rfconfig/config_options.h"

// The actions keep a reference to `own`, so it must outlive the returned table.
std::vector<Option> config_options(ConfigOptions& own) {
  return {
      {{"write", 0, OptionValue::none, nullptr,
        "save the settings with atwr before leaving command mode", nullptr},
       [&own](const char*, std::string&) { own.write = true; }},
      {{"load", 0, OptionValue::required, "FILE",
        "set the module as the profile FILE says, only what differs (no ID MY DL BD then)",
        "Invalid profile file - give a file name after --load\n"},
       file_name_taker(own.load_path, "load", "a file")},
      {{"check", 0, OptionValue::none, nullptr,
        "with --load: change nothing, show what differs, exit 1 when anything does", nullptr},
       [&own](const char*, std::string&) { own.mode = LoadMode::check; }},
      {{"no-write", 0, OptionValue::none, nullptr,
        "with --load: no atwr, the changes last until a reset", nullptr},
       [&own](const char*, std::string&) { own.no_write = true; }},
      {{"force", 0, OptionValue::none, nullptr,
        "with --load: take a profile of another module family", nullptr},
       [&own](const char*, std::string&) { own.family = FamilyCheck::waived; }},
  };
}

std::string config_option_error(const ConfigOptions& own) {
  // A null path means that --load was not given. Only the first misplaced option is named:
  // --check, then --no-write, then --force.
  if (own.load_path == nullptr) {
    if (own.mode == LoadMode::check) return "The option --check goes with --load only\n";
    if (own.no_write) return "The option --no-write goes with --load only\n";
    if (own.family == FamilyCheck::waived) return "The option --force goes with --load only\n";
    return {};
  }
  if (own.write) {
    return "The option --write is for the four values: --load writes unless --no-write\n";
  }
  return {};
}
