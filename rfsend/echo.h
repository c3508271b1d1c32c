#pragma once

#include <string>
#include <string_view>

/// The order as the transcript shows it: a KY or NK order (the module's encryption keys, in
/// any case after "at" in any case) keeps its command and shows a '*' for each character of its
/// key. Any other order is shown as it is.
std::string hide_keys(std::string_view order);
