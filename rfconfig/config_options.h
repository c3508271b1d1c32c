#pragma once
// rfconfig's own options: --write, and --load with --check, --no-write and --force.

#include <string>
#include <vector>

#include "cli/option_table.h"

/// What a load does with the differences it finds.
enum class LoadMode {
  set,   ///< sets them
  check, ///< --check: shows them and changes nothing
};

/// Whether a load holds the profile's hardware version to the module's.
enum class FamilyCheck {
  held,   ///< a profile of another family is refused
  waived, ///< --force
};

/// What follows the sets before the session closes.
enum class Saving {
  none, ///< the changes last until a reset
  atwr, ///< atwr: the module keeps them
};

/// What rfconfig's own options give.
struct ConfigOptions {
  bool write = false;              ///< --write: atwr after the four values
  const char* load_path = nullptr; ///< --load FILE
  LoadMode mode = LoadMode::set;
  bool no_write = false; ///< --no-write: no atwr after --load
  FamilyCheck family = FamilyCheck::held;
};

/// rfconfig's own options, in the order its help page lists them, filling `own`.
std::vector<Option> config_options(ConfigOptions& own);
/// The usage error of options given together that do not go together (a whole line), or
/// empty.
std::string config_option_error(const ConfigOptions& own);
