#pragma once

#include <string>
#include <string_view>

/// The order as the transcript shows it: each KY or NK command in it (the module's encryption
/// keys, "at" and the command in any case) keeps its command and shows a '*' for each
/// character of its key. A command ends at a CR or a comma, and starts after the blanks and
/// line feeds before it, as the module reads them; after a comma it has no "at" ("atid1,ky5A").
/// Everything else is shown as it is.
std::string hide_keys(std::string_view order);
