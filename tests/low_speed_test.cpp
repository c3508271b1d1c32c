// The tools at 1200 bit/s with the line's own time, end to end: a byte takes 8.3 ms each way,
// so a line and its answer take longer than the pacing delay of fixed-delay runs.

#include <gtest/gtest.h>

#include "support/emulator.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;

rfsim::Settings at_1200() {
  rfsim::Settings settings;
  settings.bd = 0;
  return settings;
}

TEST(At1200, RfqueryUnderWaitReadsEveryValue) {
  Emulator module(at_1200());
  const test::RunResult run = run_program({RFQUERY_PATH, "--wait", "--json", module.port(), "0"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "{\"id\":\"3332\",\"my\":\"0\",\"bd\":\"0\",\"sl\":\"4086D1E5\",\"sh\":\"13A200\","
            "\"ch\":\"C\",\"ni\":\" \",\"ee\":\"0\",\"pl\":\"4\"}\n");
  EXPECT_EQ(run.err, "+++\nOK\natid:3332\natmy:0\natbd:0\natsl:4086D1E5\natsh:13A200\natch:C\n"
                     "atni: \natee:0\natpl:4\nOK\n");
  EXPECT_EQ(module.wire(),
            "+++atid\r\natmy\r\natbd\r\natsl\r\natsh\r\natch\r\natni\r\natee\r\natpl\r\natcn\r");
  EXPECT_FALSE(module->in_command_mode());
}

TEST(At1200, RfconfigUnderWaitSetsEveryValue) {
  Emulator module(at_1200());
  const test::RunResult run =
      run_program({RFCONFIG_PATH, "--wait", module.port(), "1234", "5", "6", "0", "0"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "+++\nOK\natid1234\r\nOK\natmy5\r\nOK\natdl6\r\nOK\natbd0\r\nOK\nOK\n");
  EXPECT_EQ(module->value("ID"), "1234");
  EXPECT_EQ(module->value("DL"), "6");
  EXPECT_FALSE(module->in_command_mode());
}

TEST(At1200, RfsendUnderWaitTakesADiscoveryWhole) {
  rfsim::Settings settings = at_1200();
  settings.nodes = 2;
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFSEND_PATH, "--wait", "--json", module.port(), "0", "atnt5", "atnd", "atid"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "[{\"order\":\"atnt5\",\"reply\":\"OK\"},{\"order\":\"atnd\",\"reply\":["
                     "{\"my\":\"1\",\"sh\":\"13A200\",\"sl\":\"40B00001\",\"db\":\"25\",\"ni\":"
                     "\"NODE1\"},{\"my\":\"2\",\"sh\":\"13A200\",\"sl\":\"40B00002\",\"db\":\"26\","
                     "\"ni\":\"NODE2\"}]},{\"order\":\"atid\",\"reply\":\"3332\"}]\n");
}

// Fixed delays keep their timing at any speed: the run queues each line and goes on, so
// the answers show late, but every line still reaches the module whole and in order.
// Twenty records that outlast NT at 1200 bit/s: on the simulated clock (sim_run_test.cpp).

TEST(At1200, FixedDelaysStillDeliverEveryLine) {
  Emulator module(at_1200());
  const test::RunResult run =
      run_program({RFCONFIG_PATH, module.port(), "1234", "5", "6", "0", "0"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(module.wire(), "+++atid1234\r\natmy5\r\natdl6\r\natbd0\r\natcn\r\n");
  EXPECT_EQ(module->value("ID"), "1234");
  EXPECT_EQ(module->value("MY"), "5");
  EXPECT_FALSE(module->in_command_mode());
}

} // namespace
