#pragma once
// The node discovery time NT as the run knows it: how long a module takes to hear the nodes'
// answers to ATND before it sends its closing line.

#include <string_view>

/// The module's default NT, 0x19 tenths of a second.
inline constexpr long default_discovery_time_ms = 0x19L * 100;

/// After `line` was answered with `answer`: an ATNT that the module took makes its value the
/// run's NT from then on, whether the order set it ("OK") or read it (the value, hex).
void note_discovery_time(std::string_view line, std::string_view answer);
/// NT in ms: default_discovery_time_ms, unless an earlier order of the run set or read it.
long discovery_time_ms();
