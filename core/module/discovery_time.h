#pragma once
// The node discovery time NT as the run knows it: how long a module takes to hear the nodes'
// answers to ATND before it sends its closing line.

#include "catalog/request.h"

/// The module's default NT, 0x19 tenths of a second.
inline constexpr long default_discovery_time_ms = 0x19L * 100;

/// NT in ms from its value as command mode shows it (hex, tenths of a second); -1 when that
/// is no NT the module would take.
long discovery_time_of(std::string_view text);
/// After `request` was answered with `answer`: an NT that the module took, whether the request
/// set it or read it, is `known_ms` from then on. True when it noted one.
bool note_discovery_time(const Request& request, const Answer& answer, long& known_ms);
