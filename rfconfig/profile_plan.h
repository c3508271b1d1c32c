#pragma once
// rfconfig --load: what the module holds against what the profile says, and so what to set.

#include <string>
#include <vector>

#include "catalog/request.h"
#include "rfconfig/profile_read.h"

/// A setting whose value on the module differs from the profile's.
struct Change {
  std::string name;
  std::string from; ///< the module's value, as it showed it
  std::string to;   ///< the profile's
};

struct LoadPlan {
  std::vector<Change> changes;        ///< in the order they are set
  std::vector<std::string> unchanged; ///< the module holds the profile's value
  /// Never written: identity in the profile, and the parameters the module does not know.
  std::vector<std::string> skipped;
  std::vector<std::string> unknown; ///< of those, the ones the module does not know
  /// Of those, the ones whose value starts with a blank: the module passes over blanks before
  /// a parameter, so it cannot be sent (a factory NI of " ").
  std::vector<std::string> unsendable;
  /// Why the profile does not fit the module (another family); empty when it does.
  std::string family_fault;
};

/// Whether `module` and `profile` are the same value of `name`: numbers by their value
/// ("0C" is "c"), text as it is.
bool same_value(const std::string& name, const std::string& module, const std::string& profile);

/// The plan from the module's answers: `hv` to its HV read, `values` to a read of each of the
/// profile's settings, in order. Unless `force`, a module whose HV's first byte is not the
/// profile's (or is not known) gets a family fault, naming both, and no changes.
LoadPlan plan_load(const Profile& profile, const Answer& hv, const std::vector<Answer>& values,
                   bool force);
