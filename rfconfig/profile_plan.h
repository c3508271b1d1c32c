#pragma once
// rfconfig --load: what the module holds against what the profile says, and so what to set.

#include <string>
#include <vector>

#include "catalog/request.h"
#include "rfconfig/config_options.h"
#include "rfconfig/profile_read.h"

/// A setting whose value on the module differs from the profile's.
struct Change {
  std::string name;
  std::string from; ///< the module's value, as it showed it
  std::string to;   ///< the profile's
  /// False for a value the session cannot carry: a command line loses the blanks that start
  /// it (the module passes over them), so a factory NI of " " goes only in a frame.
  bool sendable = true;
};

/// A parameter of the profile that is not written, and why ("identity, never written").
struct Skip {
  std::string name;
  std::string why;
};

struct LoadPlan {
  std::vector<Change> changes;        ///< in the order they are set, the unsendable included
  std::vector<std::string> unchanged; ///< the module holds the profile's value
  /// Never written: identity in the profile, what the module does not know or did not give,
  /// and, for a module that gave no family to hold the profile against, what differs.
  std::vector<Skip> skipped;
  std::vector<std::string> unknown; ///< the parameters the module does not know
  /// Why the profile does not fit the module (another family); empty when it does.
  std::string family_fault;
};

/// How the session carries a value.
enum class ValueCarriage {
  command_line, ///< "at", the letters and the value: the module passes over a leading blank
  as_it_is,     ///< API mode's frames
};

/// What a plan holds the module and the session to.
struct PlanRules {
  FamilyCheck family;
  ValueCarriage carriage;
};

/// Whether `module` and `profile` are the same value of `name`: numbers by their value
/// ("0C" is "c"), text as it is.
bool same_value(const std::string& name, const std::string& module, const std::string& profile);

/// The plan from the module's answers: `hv` to its HV read, `values` to a read of each of the
/// profile's settings, in order (one with no answer is not read). Where the family is held, a
/// module whose HV's first byte is not the profile's (or is not known) gets a family fault,
/// naming both, and no changes; a module that gave no answer to HV gets no changes and no
/// fault: its reads say what became of them.
LoadPlan plan_load(const Profile& profile, const Answer& hv, const std::vector<Answer>& values,
                   PlanRules rules);
