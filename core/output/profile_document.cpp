/*
 * Writes a profile as JSON text and reads one back into a ProfileDocument. Reading goes from the
 * general to the particular: read_json() checks the syntax, then come format and version, then the
 * set of top-level members, and last the two objects of strings, which read_entries() copies with
 * their places. The first fault ends the reading, and its place is that of the value or name at
 * fault, or of the whole object when a member is absent.
 */
#include "output/profile_document.h"

#include "output/json.h"

namespace {

// The indents assume that the object is a member of the top-level one: four spaces for its entries
// and two for its closing brace. The first line gets none, as it follows the member's name.
std::string members_text(const NamedValues& values) {
  if (values.empty()) return "{}";
  std::string text = "{\n";
  for (std::size_t i = 0; i < values.size(); ++i) {
    text += "    " + json_string(values[i].first) + ": " + json_string(values[i].second);
    // JSON allows no comma after the last entry, and read_json() would refuse one.
    text += i + 1 < values.size() ? ",\n" : "\n";
  }
  return text + "  }";
}

// Folds ASCII letters alone and does not depend on the locale.
char lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

bool same_name(std::string_view one, std::string_view other) {
  if (one.size() != other.size()) return false;
  for (std::size_t i = 0; i < one.size(); ++i) {
    if (lower(one[i]) != lower(other[i])) return false;
  }
  return true;
}

bool fail(JsonFault& fault, TextPlace place, std::string message) {
  fault = {place, std::move(message)};
  return false;
}

// An object of strings, such as "parameters", into `entries`.
bool read_entries(const JsonValue& object, std::string_view what,
                  std::vector<ProfileEntry>& entries, JsonFault& fault) {
  if (object.kind != JsonValue::Kind::object) {
    return fail(fault, object.place,
                "\"" + std::string(what) + "\" is " + json_kind_name(object.kind) +
                    ", not an object");
  }
  for (std::size_t i = 0; i < object.members.size(); ++i) {
    const auto& [name, value] = object.members[i];
    // Index i is valid in both lists because the reader adds a name's place with each member.
    const TextPlace name_place = object.member_places[i];
    // Names that differ just in case count as the same, so "NI" after "ni" is refused at the
    // second name. The reader keeps duplicates, so they have to be caught here. `entries` must
    // come in empty, or older entries would count as duplicates.
    for (const ProfileEntry& earlier : entries) {
      if (same_name(earlier.name, name)) {
        return fail(fault, name_place,
                    json_string(name) + " stands twice in \"" + std::string(what) + "\"");
      }
    }
    if (value.kind != JsonValue::Kind::string) {
      return fail(fault, value.place,
                  "the value of " + json_string(name) + " is " + json_kind_name(value.kind) +
                      ", not a string");
    }
    entries.push_back({name, value.text, name_place, value.place});
  }
  return true;
}

// Finds the first member of exactly this name, case included, or null. The pointer leads into
// `object`, so it is valid as long as that is neither changed nor destroyed.
const JsonValue* member(const JsonValue& object, std::string_view name) {
  for (const auto& [key, value] : object.members) {
    if (key == name) return &value;
  }
  return nullptr;
}

} // namespace

std::string profile_text(const NamedValues& identity, const NamedValues& parameters) {
  return "{\n  \"format\": " + json_string(profile_format) +
         ",\n  \"version\": " + std::to_string(profile_version) +
         ",\n  \"identity\": " + members_text(identity) +
         ",\n  \"parameters\": " + members_text(parameters) + "\n}\n";
}

bool read_profile_document(std::string_view text, ProfileDocument& document, JsonFault& fault) {
  JsonValue root;
  if (!read_json(text, root, fault)) return false;
  if (root.kind != JsonValue::Kind::object) {
    return fail(fault, root.place,
                std::string("the profile is ") + json_kind_name(root.kind) + ", not an object");
  }
  const JsonValue* format = member(root, "format");
  if (format == nullptr) return fail(fault, root.place, "no \"format\": not an rftools profile");
  if (format->kind != JsonValue::Kind::string || format->text != profile_format) {
    return fail(fault, format->place, "the format is not \"" + std::string(profile_format) + "\"");
  }
  const JsonValue* version = member(root, "version");
  if (version == nullptr) return fail(fault, root.place, "no \"version\"");
  // The version is compared as written, not by its numeric value: where 1 is expected, 1.0 does
  // not match.
  if (version->kind != JsonValue::Kind::number ||
      version->text != std::to_string(profile_version)) {
    return fail(fault, version->place,
                "version " + (version->kind == JsonValue::Kind::number ? version->text : "?") +
                    " is not one this program reads (" + std::to_string(profile_version) + ")");
  }
  // Runs after the format and version checks, so that a file of another kind or version is
  // reported as such and not by some member it happens to have.
  for (std::size_t i = 0; i < root.members.size(); ++i) {
    const std::string& name = root.members[i].first;
    const bool known =
        name == "format" || name == "version" || name == "identity" || name == "parameters";
    bool twice = false;
    // member() finds just the first of two equal names, so without this check the second would be
    // ignored silently. The fault points at the later one.
    for (std::size_t j = 0; j < i; ++j)
      twice = twice || root.members[j].first == name;
    if (!known) return fail(fault, root.member_places[i], "unknown member " + json_string(name));
    if (twice) return fail(fault, root.member_places[i], json_string(name) + " stands twice");
  }
  // Up to here a failure leaves the caller's `document` as it was; from here on it may leave one
  // partly filled, so its content counts only when true is returned.
  document = {};
  const JsonValue* identity = member(root, "identity");
  if (identity == nullptr) return fail(fault, root.place, "no \"identity\"");
  if (!read_entries(*identity, "identity", document.identity, fault)) return false;
  const JsonValue* parameters = member(root, "parameters");
  if (parameters == nullptr) return fail(fault, root.place, "no \"parameters\"");
  return read_entries(*parameters, "parameters", document.parameters, fault);
}
