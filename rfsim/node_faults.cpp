/*
 * Works out a node's sleep, hold time and absences from its settings and the time since start
 * alone; nothing is kept between calls.
 */
#include "rfsim/node_faults.h"

#include <algorithm>

namespace rfsim {

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr std::uint32_t cyclic_sleep = 4;
constexpr std::uint32_t cyclic_sleep_pin_wake = 5;
constexpr milliseconds sp_unit{10};

} // namespace

std::optional<nanoseconds> sleeps_for(const SleepCycle& cycle, nanoseconds since_start) {
  if (cycle.sm != cyclic_sleep && cycle.sm != cyclic_sleep_pin_wake) return std::nullopt;
  const nanoseconds asleep = sp_unit * cycle.sp;
  // SP 0 ends here; with ST 0 too, the period below would be zero and the remainder undefined.
  if (asleep <= nanoseconds::zero() || since_start < nanoseconds::zero()) return std::nullopt;
  const nanoseconds period = asleep + milliseconds{cycle.st};
  // With SP 100 and ST 500 at 3200 ms, the period is 1500 ms, 200 ms of it are gone, and 800 ms of
  // sleep remain.
  const nanoseconds into = since_start % period;
  if (into >= asleep) return std::nullopt;
  return asleep - into;
}

milliseconds hold_time(std::uint32_t parent_sp, std::uint32_t child_sp) {
  const std::uint32_t sp = parent_sp != 0 ? parent_sp : child_sp;
  // 2.5 x SP in 10 ms units: 25 ms for each unit.
  return milliseconds{25} * sp;
}

bool away_at(const std::vector<AwaySpell>& spells, int node, nanoseconds since_start) {
  return std::any_of(spells.begin(), spells.end(), [&](const AwaySpell& spell) {
    return spell.node == node && since_start >= spell.from && since_start < spell.to;
  });
}

} // namespace rfsim
