#include "rfnet/restore.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "base/exit_status.h"
#include "catalog/catalog.h"
#include "catalog/hide_keys.h"
#include "catalog/reach.h"
#include "output/json.h"
#include "output/output.h"
#include "rfconfig/profile_plan.h"
#include "rfconfig/profile_report.h"
#include "rfnet/network_set.h"
#include "rfnet/profile_lines.h"
#include "tool/remote_name.h"

namespace {

// The stage names the batch whose answers next() is about to look at, not the one it will build.
enum class Stage { read, set, read_back, apply, apply_local, done };

// One module's restore: its plan, what became of each change, and where its lines stand.
struct Place {
  const Restoring* restoring;
  LoadPlan plan;
  std::vector<Change> kept; // of the reach, left as the network has it
  std::vector<ChangeResult> results;
  std::size_t reads_at = 0;
  std::size_t sets_at = 0;
  std::size_t backs_at = 0;
  std::vector<std::size_t> back_of; // for each read back, its change
  bool silent = false;              // did not give its values
  // --onto: the new module, named by its own NI once its reads gave it.
  bool onto = false;
  std::optional<std::string> own_ni;
};

// How messages name the module of `place`: with --onto the new one, by its own NI once its
// reads gave it, by its address alone until then.
std::string name_of(const Place& place) {
  Member member = place.restoring->member;
  if (!place.onto) return member_name(member);
  if (!place.own_ni) return "Node " + address_text(member.target);
  member.ni = *place.own_ni;
  return member_name(member);
}

void head(std::vector<ToolLine>& lines, std::size_t from, const Place& place) {
  if (from < lines.size()) lines[from].heading = name_of(place);
}

// The NI among the reads of `profile` (HV first), the only text setting, when it was answered.
std::optional<std::string> ni_read(const Profile& profile, const std::vector<Answer>& got) {
  for (std::size_t i = 0; i < profile.settings.size(); ++i) {
    if (is_text_command(profile.settings[i].name) && answered_ok(got[i + 1]))
      return got[i + 1].value;
  }
  return std::nullopt;
}

// What the module keeps as the network has it: over the air what decides reach, and on the
// line also what decides how the host reaches it (BD, AP): the run goes on on that line.
bool kept_on(const Member& member, const std::string& name) {
  if (decides_reach(name)) return true;
  const CommandRow* row = find_command(name);
  return is_local(member) && row != nullptr && row->profile == ProfileRole::reach;
}

struct RestoreSession {
  const CommandLine& line;
  const NetOptions& own;
  std::vector<Place> places;
  Stage stage = Stage::read;

  std::vector<ToolLine> next(const std::vector<Answer>& answers);
};

std::vector<ToolLine> RestoreSession::next(const std::vector<Answer>& answers) {
  std::vector<ToolLine> lines;
  const auto each = [&](bool local_too, bool local_only, const auto& body) {
    for (Place& place : places) {
      const bool local = is_local(place.restoring->member);
      if ((local && (local_too || local_only)) || (!local && !local_only)) body(place);
    }
  };
  if (stage == Stage::read) {
    each(true, false, [&](Place& place) {
      const Profile& profile = place.restoring->module->profile;
      const std::size_t count = profile.settings.size() + 1;
      const std::vector<Answer> got(answers.begin() + static_cast<std::ptrdiff_t>(place.reads_at),
                                    answers.begin() +
                                        static_cast<std::ptrdiff_t>(place.reads_at + count));
      if (place.onto) place.own_ni = ni_read(profile, got);
      if (!answers_whole(got)) {
        place.silent = true;
        return;
      }
      place.plan = plan_load(profile, got[0], {got.begin() + 1, got.end()},
                             {FamilyCheck::held, ValueCarriage::as_it_is});
      const Member& member = place.restoring->member;
      std::vector<Change> changes;
      for (Change& change : place.plan.changes) {
        if (kept_on(member, change.name) && !(own.with_network && decides_reach(change.name))) {
          place.plan.skipped.push_back({change.name, "decides reach, kept as the network has it"});
          place.kept.push_back(std::move(change));
        } else if (decides_reach(change.name)) {
          place.kept.push_back(std::move(change)); // --with-network: the way set changes it
        } else {
          changes.push_back(std::move(change));
        }
      }
      place.plan.changes = std::move(changes);
      place.results.resize(place.plan.changes.size());
      if (own.check) {
        for (ChangeResult& result : place.results)
          result.fate = ChangeResult::Fate::planned;
      }
    });
    if (own.check) return {};
    each(true, false, [&](Place& place) {
      place.sets_at = answers.size() + lines.size();
      for (const Change& change : place.plan.changes)
        lines.push_back(set_line(place.restoring->member.target, change.name, change.to));
      head(lines, place.sets_at - answers.size(), place);
    });
    stage = Stage::set;
  } else if (stage == Stage::set) {
    each(true, false, [&](Place& place) {
      const std::size_t from = lines.size();
      for (std::size_t i = 0; i < place.plan.changes.size(); ++i) {
        const Answer& set = answers[place.sets_at + i];
        using Fate = ChangeResult::Fate;
        place.results[i].fate = answered_ok(set)                      ? Fate::taken
                                : refused_by_module(set)              ? Fate::refused
                                : set.status == AnswerStatus::stopped ? Fate::not_sent
                                                                      : Fate::no_answer;
        if (!answered_ok(set)) continue;
        if (place.back_of.empty()) place.backs_at = answers.size() + lines.size();
        place.back_of.push_back(i);
        lines.push_back(read_line(place.restoring->member.target, place.plan.changes[i].name));
      }
      if (!place.back_of.empty() && !own.no_write)
        lines.push_back(action_line(place.restoring->member.target, "wr", Effect::at_the_end));
      head(lines, from, place);
    });
    stage = Stage::read_back;
  } else if (stage == Stage::read_back || stage == Stage::apply) {
    if (stage == Stage::read_back) {
      each(true, false, [&](Place& place) {
        for (std::size_t k = 0; k < place.back_of.size(); ++k) {
          const Answer& back = answers[place.backs_at + k];
          ChangeResult& result = place.results[place.back_of[k]];
          result.read_back = answered_ok(back);
          result.read_back_value = back.value;
        }
      });
    }
    // Every node first, the local module last.
    const bool local_now = stage == Stage::apply;
    each(false, local_now, [&](Place& place) {
      if (place.back_of.empty()) return;
      lines.push_back(action_line(place.restoring->member.target, "ac", Effect::at_once));
      head(lines, lines.size() - 1, place);
    });
    stage = local_now ? Stage::apply_local : Stage::apply;
    if (lines.empty() && !local_now) return next(answers);
  }
  return lines;
}

constexpr std::string_view name_prefix = "ni:";

// The NI a module of the backup has there: a node's as its discovery gave it, the local
// module's as its profile holds it.
std::string backup_ni(const BackupProfile& module) {
  if (!module.local) return module.ni;
  for (const ProfileSetting& setting : module.profile.settings) {
    if (is_text_command(setting.name)) return setting.value;
  }
  return {};
}

// The address of the one module of `backup` named `name`, into `address`. False after one line
// on stderr: a name that is none, that no module has, that two or more have.
bool module_named(const Backup& backup, const std::string& name, std::string& address) {
  if (!node_name_fits(name)) {
    std::fprintf(stderr,
                 "Invalid node name '%s' after ni: - give the NI of one module, 1 to 20 "
                 "printable characters\n",
                 hide_keys(name).c_str());
    return false;
  }
  std::vector<std::string> named;
  for (const BackupProfile& module : backup.modules) {
    if (backup_ni(module) == name) named.push_back(module.address);
  }
  if (named.empty()) {
    std::fprintf(stderr, "The backup holds no module named %s\n", json_string(name).c_str());
    return false;
  }
  if (named.size() > 1) {
    std::string addresses;
    for (std::size_t i = 0; i < named.size(); ++i)
      addresses += (i == 0 ? "" : i + 1 == named.size() ? " and " : ", ") + named[i];
    std::fprintf(stderr, "%zu modules of the backup are named %s: %s - give the address of one\n",
                 named.size(), json_string(name).c_str(), addresses.c_str());
    return false;
  }
  address = named.front();
  return true;
}

// The module that `text` names, 16 hex digits or ni:NAME, as the backup's address of it. False
// after one line on stderr.
bool address_given(const Backup& backup, const std::string& text, std::string& address) {
  if (text.starts_with(name_prefix))
    return module_named(backup, text.substr(name_prefix.size()), address);
  Target target;
  if (text.size() != 16 || !read_address(text, target)) {
    std::fprintf(stderr,
                 "Invalid address '%s' - give a module's 64-bit address as 16 hex digits, or "
                 "ni:NAME\n",
                 hide_keys(text).c_str());
    return false;
  }
  address = address_text(target);
  return true;
}

// The first change that does not hold decides the status; a planned one never counts as a failure.
int place_status(const Place& place) {
  if (place.silent) return exit_no_answer;
  if (!place.plan.family_fault.empty()) return exit_usage;
  for (std::size_t i = 0; i < place.results.size(); ++i) {
    const ChangeResult& result = place.results[i];
    const Change& change = place.plan.changes[i];
    if (result.fate != ChangeResult::Fate::planned && !result.holds(change.name, change.to))
      return result.fate == ChangeResult::Fate::no_answer ? exit_no_answer : exit_error_answer;
  }
  return exit_completed;
}

} // namespace

bool choose_restoring(const NetOptions& own, const Backup& backup,
                      const std::vector<char*>& addresses, std::vector<Restoring>& restoring) {
  const auto profile_of = [&](const std::string& address) -> const BackupProfile* {
    for (const BackupProfile& module : backup.modules) {
      if (module.address == address && module.found) return &module;
    }
    return nullptr;
  };
  const auto member_at = [](const BackupProfile& module) {
    if (module.local) return local_member();
    Member member;
    read_address(module.address, member.target);
    member.ni = module.ni;
    return member;
  };
  if (own.onto != nullptr && addresses.size() != 1) {
    std::fputs("The option --onto puts one profile onto a new module: give restore DIR OLD "
               "--onto NEW\n",
               stderr);
    return false;
  }
  for (const char* text : addresses) {
    std::string address;
    if (!address_given(backup, text, address)) return false;
    const BackupProfile* module = profile_of(address);
    if (module == nullptr) {
      std::fprintf(stderr, "The backup holds no profile of %s\n", address.c_str());
      return false;
    }
    restoring.push_back({module, member_at(*module)});
  }
  if (addresses.empty()) {
    for (const BackupProfile& module : backup.modules) {
      if (module.found) restoring.push_back({&module, member_at(module)});
    }
  }
  if (own.onto != nullptr) {
    Member onto;
    const std::string address = own.onto;
    if (address.starts_with(name_prefix)) {
      // The new module is on the network, not in the backup: a discovery finds it by its NI
      // once the line is open.
      restoring.front().onto_name = address.substr(name_prefix.size());
      onto.target.remote = true;
      if (!node_name_fits(restoring.front().onto_name)) {
        std::fprintf(stderr,
                     "Invalid node name '%s' after --onto ni: - give the NI of one node, 1 to 20 "
                     "printable characters\n",
                     hide_keys(restoring.front().onto_name).c_str());
        return false;
      }
    } else if (address.size() != 16 || !read_address(address, onto.target)) {
      std::fprintf(stderr,
                   "Invalid address '%s' after --onto - give the new module's 64-bit address as "
                   "16 hex digits, or ni:NAME\n",
                   hide_keys(address).c_str());
      return false;
    }
    restoring.front().member = onto;
  }
  return true;
}

int restore_network(const CommandLine& line, const NetOptions& own, SerialLink& link,
                    const std::vector<Restoring>& restoring,
                    const std::vector<BackupNode>& roster) {
  std::vector<Restoring> chosen = restoring;
  if (!chosen.empty() && !chosen.front().onto_name.empty()) {
    RunOptions options = line.options;
    if (const int status = resolve_remote_name(link, options, chosen.front().onto_name);
        status >= 0)
      return status;
    chosen.front().member.target = options.target;
  }
  RestoreSession session{line, own, {}, Stage::read};
  const LoadMode mode = own.check ? LoadMode::check : LoadMode::set;
  std::vector<ToolLine> reads;
  // Every node first, then the local module: its last AC is the run's.
  for (const bool local : {false, true}) {
    for (const Restoring& each : chosen) {
      if (is_local(each.member) != local) continue;
      Place place{&each, {}, {}, {}, reads.size(), 0, 0, {}, false, own.onto != nullptr, {}};
      append_profile_reads(reads, each.member, each.module->profile);
      head(reads, place.reads_at, place);
      session.places.push_back(std::move(place));
    }
  }
  const RunResult run =
      run_network(link, line, std::move(reads),
                  [&session](const std::vector<Answer>& answers) { return session.next(answers); });
  int status = run.status;
  if (status != exit_completed && status != exit_error_answer && status != exit_no_answer)
    return status;
  std::string text;
  std::string json;
  std::vector<Assignment> network;
  bool changes = false;
  for (const Place& place : session.places) {
    const Member& member = place.restoring->member;
    const std::string name = name_of(place);
    status = std::max(status, place_status(place));
    if (place.silent) {
      say_after_run(name + " gave no values to restore\n");
      continue;
    }
    if (!place.plan.family_fault.empty()) {
      say_after_run(name + ": " + place.plan.family_fault + "\n");
      continue;
    }
    for (const Change& change : place.kept) {
      if (own.with_network && decides_reach(change.name)) {
        bool known = false;
        for (const Assignment& value : network) {
          known = known || value.name == change.name;
          if (value.name == change.name && !same_value(change.name, value.value, change.to)) {
            say_after_run("The profiles give " + change.name + " two values, " + value.value +
                          " and " + change.to +
                          ": the network takes one - restore without "
                          "--with-network\n");
            return exit_usage;
          }
        }
        if (!known) network.push_back({change.name, change.to});
        continue;
      }
      say_after_run(name + ": kept " + change.name + " as the network has it, " + change.from +
                    " (the profile's " + change.to + "): it decides reach" +
                    (is_local(member) && !decides_reach(change.name)
                         ? " of the line - set it with rfconfig --load\n"
                         : " - give --with-network to restore it too\n"));
    }
    changes = changes || !place.plan.changes.empty();
    const std::string lines = change_lines(place.plan, place.results, mode);
    if (!lines.empty()) text += name + "\n";
    text += lines;
    json += (json.empty() ? "" : ",") +
            json_string(is_local(member) ? place.restoring->module->address
                                         : address_text(member.target)) +
            ":" + load_json(place.plan, place.results, mode);
    if (json.back() == '\n') json.pop_back();
  }
  if (own.check && status == exit_completed && (changes || !network.empty())) status = exit_refused;
  if (!own.check) say_after_run(text);
  std::string out = line.options.json_output ? "{" + json + "}\n" : own.check ? text : "";
  // The reach last, for the whole network at once.
  if (!network.empty() && (status == exit_completed || status == exit_refused)) {
    if (!out.empty()) {
      std::fputs(out.c_str(), stdout);
      std::fflush(stdout);
    }
    return set_network(line, own, link, network, roster);
  }
  if (out.empty()) return status;
  return print_output(out, status);
}
