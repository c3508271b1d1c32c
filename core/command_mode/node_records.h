#pragma once
// The records of a node discovery as command mode receives them.

#include <string_view>
#include <vector>

#include "catalog/request.h"

/// The records in `reply`: per node the lines MY, SH, SL, DB and NI, then an empty line. A
/// record that is cut short, or longer than five lines, is left out.
std::vector<NdRecord> node_records(std::string_view reply);
