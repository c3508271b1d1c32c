#pragma once
// The ways a real node lets its host down, as rfsim plays them on chosen nodes: an answer that
// comes late, one that comes twice (its acknowledgement lost, the request delivered again),
// new values at a given moment, a spell out of range, and cyclic sleep. Times count from the
// module's start. No I/O.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rfsim {

/// A node whose remote-command answers come `by` later than the radio delay.
struct LateNode {
  int node;
  std::chrono::milliseconds by;
};

/// A node that takes `name` = `value` (as a command line would set it) and applies it `at`
/// after start.
struct NodeMove {
  int node;
  std::chrono::milliseconds at;
  std::string name;
  std::string value;
};

/// A node out of range from `from` to `to` after start.
struct AwaySpell {
  int node;
  std::chrono::milliseconds from;
  std::chrono::milliseconds to;
};

/// A node that starts as a cyclic sleeper: SM 4, SP in 10 ms units, ST in ms.
struct SleepingNode {
  int node;
  std::uint32_t sp;
  std::uint32_t st;
};

struct NodeFaults {
  std::vector<LateNode> late{};
  std::vector<int> twice{}; ///< nodes whose every acknowledgement of a first try is lost
  std::vector<NodeMove> moves{};
  std::vector<AwaySpell> away{};
  std::vector<SleepingNode> sleepers{};
};

/// A node's sleep settings as last applied.
struct SleepCycle {
  std::uint32_t sm = 0;
  std::uint32_t sp = 0; ///< asleep, in 10 ms units
  std::uint32_t st = 0; ///< awake, in ms
};

/// Cyclic sleep (SM 4, or 5 with no pin to wake it) with a sleep period: asleep for SP, then
/// awake for ST, over and over from start. Nullopt while awake at `since_start`; else how long
/// until it wakes.
std::optional<std::chrono::nanoseconds> sleeps_for(const SleepCycle& cycle,
                                                   std::chrono::nanoseconds since_start);

/// How long a parent holds a frame for a sleeping child: 2.5 x SP, the parent's own SP or,
/// while that is 0, the child's (a parent set up for it).
std::chrono::milliseconds hold_time(std::uint32_t parent_sp, std::uint32_t child_sp);

/// Whether a node is away at `since_start`.
bool away_at(const std::vector<AwaySpell>& spells, int node, std::chrono::nanoseconds since_start);

} // namespace rfsim
