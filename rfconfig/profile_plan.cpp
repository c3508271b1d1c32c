#include "rfconfig/profile_plan.h"

#include <charconv>

#include "catalog/catalog.h"

namespace {

// A number as the module shows it: upper-case hex without leading zeros.
std::string number_text(std::string_view text) {
  while (text.size() > 1 && text.front() == '0')
    text.remove_prefix(1);
  std::string shown(text);
  for (char& ch : shown) {
    if (ch >= 'a' && ch <= 'f') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return shown.empty() ? "0" : shown;
}

// The family byte of a hardware version ("1744": 0x17); false when it is no number.
bool family_of(const std::string& hv, unsigned& family) {
  unsigned value = 0;
  const auto [rest, failure] = std::from_chars(hv.data(), hv.data() + hv.size(), value, 16);
  if (hv.empty() || failure != std::errc() || rest != hv.data() + hv.size() || value > 0xFFFF)
    return false;
  family = value >> 8;
  return true;
}

std::string family_fault(const Profile& profile, const Answer& hv) {
  unsigned theirs = 0;
  unsigned ours = 0;
  if (profile.hv.empty()) {
    return "The profile names no hardware version (identity \"hv\") to hold the module's "
           "against - give --force to load it all the same";
  }
  family_of(profile.hv, ours);
  if (!answered_ok(hv) || !family_of(hv.value, theirs)) {
    return "The module gave no hardware version (HV) to hold the profile's " + profile.hv +
           " against - give --force to load it all the same";
  }
  if (theirs == ours) return {};
  return "The profile is of another module family: its hardware version is " + profile.hv +
         ", the module's " + hv.value + " - give --force to load it all the same";
}

// No answer at all: neither a value nor the module's refusal.
bool no_answer(const Answer& answer) { return !answered_ok(answer) && !refused_by_module(answer); }

} // namespace

bool same_value(const std::string& name, const std::string& module, const std::string& profile) {
  if (is_text_command(name)) return module == profile;
  return number_text(module) == number_text(profile);
}

LoadPlan plan_load(const Profile& profile, const Answer& hv, const std::vector<Answer>& values,
                   PlanRules rules) {
  const bool force = rules.family == FamilyCheck::waived;
  const bool frames = rules.carriage == ValueCarriage::as_it_is;
  LoadPlan plan;
  for (const std::string& name : profile.skipped)
    plan.skipped.push_back({name, "identity, never written"});
  // A module that did not answer HV (a remote node out of reach, a module fallen silent) is
  // no other family: its reads show what it did not answer.
  const bool unread = no_answer(hv);
  if (!force && !unread) plan.family_fault = family_fault(profile, hv);
  for (std::size_t i = 0; i < profile.settings.size(); ++i) {
    const ProfileSetting& setting = profile.settings[i];
    const Answer value = i < values.size() ? values[i] : Answer{};
    if (no_answer(value)) {
      plan.skipped.push_back({setting.name, "not read: no answer"});
    } else if (!answered_ok(value)) {
      plan.skipped.push_back({setting.name, "the module does not know it"});
      plan.unknown.push_back(setting.name);
    } else if (same_value(setting.name, value.value, setting.value)) {
      plan.unchanged.push_back(setting.name);
    } else if (unread && !force) {
      plan.skipped.push_back({setting.name, "not set: the module gave no hardware version"});
    } else {
      plan.changes.push_back(
          {setting.name, value.value, setting.value, frames || setting.value.front() != ' '});
    }
  }
  if (!plan.family_fault.empty()) {
    for (const Change& change : plan.changes)
      plan.skipped.push_back({change.name, "not set: the profile is of another module family"});
    plan.changes.clear();
  }
  return plan;
}
