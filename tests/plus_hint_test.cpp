// The likely cause named after a "+++" that got no "OK" that counts.

#include <gtest/gtest.h>

#include <string>

#include "command_mode/guard_time.h"

namespace {

const std::string speed = "The module may be at another speed: speed_mode auto finds it\n";

TEST(PlusHint, NamesTheLikelyCause) {
  const struct {
    PlusFacts facts;
    std::string hint;
  } cases[] = {
      {{-1, -1, 1000, -1}, speed},
      {{307, -1, 1000, -1},
       "The module answered +++ after 307 ms, sooner than its guard time of 1000 ms: the "
       "module's guard time may be shorter (--guard-time)\n"},
      {{307, 1500, 1000, 1030},
       "The module answered +++ after 307 ms, sooner than its guard time of 1000 ms: the "
       "module's guard time may be shorter (--guard-time)\n"},
      {{-1, 1500, 1000, -1},
       "The module answered +++ after 1500 ms, later than its guard time of 1000 ms: the "
       "module's guard time may be longer (--guard-time)\n"},
      {{-1, -1, 1000, 1030},
       "A run before ended 1030 ms before this one's +++: the module takes +++ only after its "
       "guard time of silence, which may be longer than 1000 ms (--guard-time)\n" +
           speed},
      // A run before that ended longer ago than any guard time is no cause.
      {{-1, -1, 1000, 3300}, speed},
  };
  for (const auto& one : cases) {
    EXPECT_EQ(plus_hint(one.facts), one.hint);
  }
}

} // namespace
