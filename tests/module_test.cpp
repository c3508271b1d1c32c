// The emulator's protocol logic alone: bytes and times in, bytes out, no pseudo-terminal.

#include <gtest/gtest.h>

#include <vector>

#include "rfsim/module.h"
#include "rfsim/parameters.h"
#include "support/module_host.h"

namespace {

using namespace std::chrono_literals;
using rfsim::Module;
using rfsim::Settings;
using rfsim::Time;

using test::Host;
using test::instant;

TEST(ModuleEntry, AnswersOkOnlyAfterTheGuardTimeOfSilence) {
  Host host;
  host.wait(1100ms);
  EXPECT_EQ(host.send("+++"), "");
  EXPECT_EQ(host.wait(999ms), "");
  EXPECT_FALSE(host.module.in_command_mode());
  EXPECT_EQ(host.wait(1ms), "OK\r");
  EXPECT_TRUE(host.module.in_command_mode());
}

TEST(ModuleEntry, ABytePastThePlusesOrTooLittleSilenceMakesItData) {
  {
    Host host; // a CR inside the second silence cancels the entry
    host.wait(1100ms);
    host.send("+++");
    host.wait(500ms);
    host.send("\r");
    EXPECT_EQ(host.wait(3s), "");
    EXPECT_FALSE(host.module.in_command_mode());
  }
  {
    Host host; // data just before the pluses
    host.wait(1100ms);
    host.send("x");
    host.wait(500ms);
    host.send("+++");
    EXPECT_EQ(host.wait(3s), "");
  }
  {
    Host host; // the pluses spread over more than a second
    host.wait(1100ms);
    host.send("++");
    host.wait(1100ms);
    host.send("+");
    EXPECT_EQ(host.wait(3s), "");
  }
  {
    Host host; // four pluses
    host.wait(1100ms);
    host.send("++++");
    EXPECT_EQ(host.wait(3s), "");
  }
}

TEST(ModuleEntry, AHostAtAnotherSpeedIsNeverAnswered) {
  Host host(instant(), 19200);
  EXPECT_EQ(host.enter(), "");
  EXPECT_EQ(host.send("atid\r\n"), "");
  EXPECT_FALSE(host.module.in_command_mode());
}

struct Exchange {
  std::vector<std::string> lines; // sent in command mode, one after the other
  std::string answers;            // everything the module sends back for them
};

class ModuleCommands : public testing::TestWithParam<Exchange> {};

TEST_P(ModuleCommands, AnswerAsTheModuleDoes) {
  Host host;
  ASSERT_EQ(host.enter(), "OK\r");
  std::string answers;
  for (const std::string& line : GetParam().lines)
    answers += host.send(line);
  EXPECT_EQ(answers, GetParam().answers);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModuleCommands,
    testing::Values(
        // Reads of every parameter the tools ask for: upper-case hex without leading zeros.
        Exchange{{"atid\r\n", "atmy\r\n", "atbd\r\n", "atsl\r\n", "atsh\r\n", "atch\r\n",
                  "atni\r\n", "atee\r\n", "atpl\r\n"},
                 "3332\r0\r3\r4086D1E5\r13A200\rC\r \r0\r4\r"},
        Exchange{{"ATID\r", "AtId\r", "at\r"}, "3332\r3332\rOK\r"},
        // Sets, and reads of what was set.
        Exchange{{"atid1a2b\r\n", "atid\r\n", "atmy 00FF\r\n", "atmy\r\n"}, "OK\r1A2B\rOK\rFF\r"},
        Exchange{{"atdlFFFFFFFF\r", "atdl\r", "atdl100000000\r"}, "OK\rFFFFFFFF\rERROR\r"},
        Exchange{{"atch1A\r", "atch1B\r", "atchA\r", "atch\r"}, "OK\rERROR\rERROR\r1A\r"},
        Exchange{{"atid10000\r", "atidxyz\r", "atpl5\r", "atee2\r"},
                 "ERROR\rERROR\rERROR\rERROR\r"},
        // Unknown commands, read-only ones, lines without "AT".
        Exchange{{"atzz\r", "atsh1\r", "atsl0\r", "id\r", "a\r"},
                 "ERROR\rERROR\rERROR\rERROR\rERROR\r"},
        // NI is text: at most 20 printable characters, not starting with a space.
        Exchange{{"atniRoof \"sensor\"\\1\r", "atni\r"}, "OK\rRoof \"sensor\"\\1\r"},
        Exchange{{"atni123456789012345678901\r", "atni\r"}, "ERROR\r \r"},
        // KY is write-only: a read answers OK, never the key.
        Exchange{{"atky00112233445566778899AABBCCDDEEFF\r", "atky\r"}, "OK\rOK\r"},
        // WR and AC answer OK; CN answers OK and leaves: nothing after it is answered.
        Exchange{{"atwr\r", "atac\r", "atcn\r", "atid\r"}, "OK\rOK\rOK\r"},
        Exchange{{"atcn5\r"}, "ERROR\r"},
        // What host libraries read to identify a module, and the node discovery time.
        Exchange{{"atap\r", "athv\r", "atvr\r", "atce\r", "atnt\r"}, "0\r1744\r10EF\r0\r19\r"},
        Exchange{{"athv1\r", "atvr1\r", "atce2\r", "atap3\r", "atnt0\r", "atntFD\r"},
                 "ERROR\rERROR\rERROR\rERROR\rERROR\rERROR\r"},
        Exchange{{"atce1\r", "atce\r", "atntFC\r", "atnt\r", "atap2\r", "atap\r"},
                 "OK\r1\rOK\rFC\rOK\r2\r"}));

TEST(ModuleCommands, AStrictModuleRefusesTheLineFeedAfterACarriageReturn) {
  Settings strict = instant();
  strict.strict_lf = true;
  Host host(strict);
  ASSERT_EQ(host.enter(), "OK\r");
  EXPECT_EQ(host.send("atid\r\n"), "3332\r");
  EXPECT_EQ(host.send("atmy\r\n"), "ERROR\r");
}

TEST(ModuleTimeout, LeavesCommandModeSilentlyAfterCtWithoutACommand) {
  Host host;
  ASSERT_EQ(host.enter(), "OK\r"); // entered 100 ms ago
  host.wait(9800ms);
  EXPECT_EQ(host.send("atid\r"), "3332\r"); // restarts the timeout
  EXPECT_EQ(host.wait(9999ms), "");
  EXPECT_TRUE(host.module.in_command_mode());
  EXPECT_EQ(host.wait(1ms), "");
  EXPECT_FALSE(host.module.in_command_mode());
  EXPECT_EQ(host.send("atid\r"), "");
}

TEST(ModuleSpeed, ANewBdTakesEffectAfterTheOkToCn) {
  Host host;
  ASSERT_EQ(host.enter(), "OK\r");
  EXPECT_EQ(host.send("atbd7\r"), "OK\r");
  EXPECT_EQ(host.send("atbd\r"), "7\r");
  EXPECT_EQ(host.module.line_rate(), 9600);
  EXPECT_EQ(host.send("atcn\r"), "OK\r");
  EXPECT_EQ(host.module.line_rate(), 115200);
  // The host still at 9600 now reaches nobody; at 115200 it does.
  EXPECT_EQ(host.enter(), "");
  host.rate = 115200;
  EXPECT_EQ(host.enter(), "OK\r");
  EXPECT_EQ(host.send("atbd\r"), "7\r");
}

TEST(ModuleFaults, OneCommandAnswersErrorAndAHungModuleAnswersNothing) {
  Settings settings = instant();
  settings.error_command = "my";
  settings.answer_limit = 2;
  Host host(settings);
  ASSERT_EQ(host.enter(), "OK\r");
  EXPECT_EQ(host.send("atmy1\r"), "ERROR\r");
  EXPECT_EQ(host.send("atid\r"), "3332\r");
  EXPECT_EQ(host.send("atid\r"), "");
  EXPECT_EQ(host.send("atcn\r"), "");
  EXPECT_TRUE(host.module.in_command_mode());
}

TEST(ModuleOutput, NoiseAndAnswerDelayAreApplied) {
  Settings settings;
  settings.reply_noise = "\x01\xff";
  settings.answer_delay = 30ms;
  settings.wire_time = false; // the answer delay alone
  Host host(settings);
  ASSERT_EQ(host.enter(), "\x01\xffOK\r");
  EXPECT_EQ(host.send("atid\r"), "");
  ASSERT_TRUE(host.module.next_event().has_value());
  EXPECT_EQ(*host.module.next_event(), host.now + 30ms);
  EXPECT_EQ(host.wait(30ms), "\x01\xff"
                             "3332\r");
}

// The module reads the parameters it acts on by their place in the table; each place must hold
// the parameter its name says.
TEST(ModuleParameters, EachNamedPlaceHoldsItsParameter) {
  using rfsim::Parameter;
  Settings settings;
  settings.bd = 5;
  settings.gt_ms = 0x123;
  settings.ct = 0x45;
  settings.ap = 2;
  const rfsim::Parameters parameters(settings);
  const std::pair<Parameter, const char*> places[] = {
      {Parameter::id, "ID"}, {Parameter::my, "MY"}, {Parameter::dl, "DL"}, {Parameter::dh, "DH"},
      {Parameter::bd, "BD"}, {Parameter::sh, "SH"}, {Parameter::sl, "SL"}, {Parameter::ch, "CH"},
      {Parameter::ee, "EE"}, {Parameter::pl, "PL"}, {Parameter::gt, "GT"}, {Parameter::ct, "CT"},
      {Parameter::cc, "CC"}, {Parameter::nt, "NT"}, {Parameter::ap, "AP"}, {Parameter::ce, "CE"},
      {Parameter::hv, "HV"}, {Parameter::vr, "VR"}};
  for (const auto& [place, name] : places)
    EXPECT_EQ(parameters[place], parameters.number(name)) << name;
  EXPECT_EQ(parameters[Parameter::bd], 5U);
  EXPECT_EQ(parameters[Parameter::gt], 0x123U);
  EXPECT_EQ(parameters[Parameter::ct], 0x45U);
  EXPECT_EQ(parameters[Parameter::ap], 2U);
}

} // namespace
