#pragma once
// rfquery --param LIST: the parameters to read in place of the nine.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// The most parameters one list may name.
inline constexpr std::size_t parameter_list_limit = 32;

/// Reads a comma-separated list of parameters ("id,DL,d5"), in any case, into `names`,
/// lower-case and in order. False, with `error` set to the one-line message that names the
/// bad entry, for an entry that is not a parameter's name (is_parameter_name), one that the
/// catalog does not
/// read (a command that acts, the key, a command it lacks), one given twice, or more than
/// parameter_list_limit of them.
bool read_parameter_list(std::string_view list, std::vector<std::string>& names,
                         std::string& error);
