#pragma once
// A profile: a module's whole configuration as one JSON document, which rfquery --save writes
// and rfconfig --load reads:
// {"format":"rftools-profile","version":1,"identity":{"hv":"1744",...},
//  "parameters":{"ch":"C",...}}, each value a string as command mode shows it.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output/json_reader.h"

inline constexpr std::string_view profile_format = "rftools-profile";
inline constexpr int profile_version = 1;

/// A name and its value, as they stand in the document.
struct ProfileEntry {
  std::string name;  ///< as written (rfquery writes lower case)
  std::string value; ///< as written
  TextPlace name_place;
  TextPlace value_place;
};

struct ProfileDocument {
  std::vector<ProfileEntry> identity;   ///< hv, vr, sh, sl: where the profile came from
  std::vector<ProfileEntry> parameters; ///< the settings, in the document's order
};

using NamedValues = std::vector<std::pair<std::string, std::string>>;

/// The document for `identity` and `parameters`, one member a line, ending in a line end.
std::string profile_text(const NamedValues& identity, const NamedValues& parameters);

/// Reads `text` as a profile: its format and version, and the identity and parameters objects
/// of strings, each name once in any case. False, with the place and what is wrong, otherwise.
bool read_profile_document(std::string_view text, ProfileDocument& document, JsonFault& fault);
