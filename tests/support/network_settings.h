#pragma once
// rfsim's network as the tests over the air play it.

#include "rfsim/module.h"

namespace test {

/// A local module in API mode (AP=1) at 115200 bit/s, with `nodes` remote modules in range.
inline rfsim::Settings api_network(int nodes) {
  rfsim::Settings settings;
  settings.ap = 1;
  settings.bd = 7;
  settings.nodes = nodes;
  return settings;
}

} // namespace test
