#pragma once
// The records of a node discovery's reply, read back from its text for --json.

#include <string>
#include <string_view>
#include <vector>

#include "at_order.h"

/// The records in `reply`: per node the lines MY, SH, SL, DB and NI, then an empty line, as
/// command mode shows them and as API mode's replies are written. A record that is cut short,
/// or longer than five lines, is left out.
std::vector<NdRecord> node_records(std::string_view reply);

/// `records` as a JSON array of {"my":..,"sh":..,"sl":..,"db":..,"ni":..} objects.
std::string node_records_json(const std::vector<NdRecord>& records);
