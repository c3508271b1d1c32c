// What the tools know of an answer before it comes (its kind, NT), and a node discovery's
// records read back from their text.

#include <gtest/gtest.h>

#include "discovery_time.h"
#include "node_records.h"
#include "order_kind.h"

namespace {

TEST(OrderKind, TellsDiscoveriesReadsOfTheModulesOwnAndTheRest) {
  const struct {
    const char* line;
    AnswerKind kind;
  } cases[] = {
      {"atnd\r\n", AnswerKind::discovery},
      {"ATND\r\n", AnswerKind::discovery},
      {"aTnD NODE1\r\n", AnswerKind::discovery},
      {"atndKITCHEN", AnswerKind::discovery},
      {" \natnd\r\n", AnswerKind::discovery}, // the module passes over leading blanks
      {"atid\r\n", AnswerKind::one_line},
      {"ATSL\r\n", AnswerKind::one_line},
      {"atni\r\n", AnswerKind::one_line},
      {"atid1234\r\n", AnswerKind::may_continue}, // a set: "OK" or "ERROR" says it is whole
      {"atvl\r\n", AnswerKind::may_continue},
      {"at\r\n", AnswerKind::may_continue},
      {"hello\r\n", AnswerKind::may_continue},
      {"xtnd\r\n", AnswerKind::may_continue},
  };
  for (const auto& c : cases)
    EXPECT_EQ(answer_kind(c.line), c.kind) << c.line;
  EXPECT_TRUE(is_discovery("AtNd"));
  EXPECT_FALSE(is_discovery("atn"));
}

TEST(OrderKind, ReadsTheCommandAndItsParameterAsTheModuleDoes) {
  const OrderText order = order_text("\n  atni  Roof A\r\n");
  EXPECT_EQ(order.command, "NI");
  EXPECT_EQ(order.parameter, "Roof A");
  EXPECT_EQ(order_text("at\r\n").command, "");
}

// One sequence, as a run goes: NT stays what the module took last.
TEST(DiscoveryTime, FollowsTheNtThatTheRunSetOrRead) {
  EXPECT_EQ(discovery_time_ms(), default_discovery_time_ms);
  const struct {
    const char* line;
    const char* answer;
    long nt_ms;
  } steps[] = {
      {"atnt32\r\n", "OK", 5000},  {"atnt0\r\n", "ERROR", 5000}, // refused: out of range
      {"atntFD\r\n", "OK", 5000},  // out of range, whatever the module said
      {"atnt 0A\r\n", "OK", 1000}, // a space before the value, as the module allows
      {"atnt\r\n", "19", 2500},    // a read
      {"atnt\r\n", "ERROR", 2500}, {"atid\r\n", "1F", 2500},    // another parameter
      {"ATNTfc\r\n", "OK", 25200}, {"atnt1x\r\n", "OK", 25200}, // not hex
  };
  for (const auto& step : steps) {
    note_discovery_time(step.line, step.answer);
    EXPECT_EQ(discovery_time_ms(), step.nt_ms) << step.line << " answered " << step.answer;
  }
}

std::string json_of(std::string_view reply) { return node_records_json(node_records(reply)); }

TEST(NodeRecords, ReadsEachRecordOfFiveLinesAndItsEmptyLine) {
  EXPECT_EQ(json_of(""), "[]");
  EXPECT_EQ(json_of("1\n13A200\n40B00001\n25\nNODE1\n\n"),
            R"([{"my":"1","sh":"13A200","sl":"40B00001","db":"25","ni":"NODE1"}])");
  EXPECT_EQ(json_of("1\n13A200\n40B00001\n25\nA\n\nFFFE\n13A200\n40B00002\n28\n \n\n"),
            R"([{"my":"1","sh":"13A200","sl":"40B00001","db":"25","ni":"A"},)"
            R"({"my":"FFFE","sh":"13A200","sl":"40B00002","db":"28","ni":" "}])");
  EXPECT_EQ(json_of("1\n2\n3\n4\n\n\n"), R"([{"my":"1","sh":"2","sl":"3","db":"4","ni":""}])")
      << "an empty NI";
  EXPECT_EQ(json_of("1\n2\n3\n4\n\"q\\\n\n"),
            R"([{"my":"1","sh":"2","sl":"3","db":"4","ni":"\"q\\"}])");
}

TEST(NodeRecords, LeavesOutRecordsThatAreNotWhole) {
  const std::string whole = "7\n13A200\n40B00007\n2B\nNODE7\n\n";
  const std::string json = R"([{"my":"7","sh":"13A200","sl":"40B00007","db":"2B","ni":"NODE7"}])";
  EXPECT_EQ(json_of(whole + "8\n13A200\n40B"), json) << "cut short by a timeout";
  EXPECT_EQ(json_of(whole + "8\n13A200\n40B00008\n2C\nNODE8\n"), json) << "no empty line yet";
  EXPECT_EQ(json_of("1\n2\n\n" + whole), json) << "too short";
  EXPECT_EQ(json_of("1\n2\n3\n4\n5\n6\n7\n\n" + whole), json) << "too long";
  EXPECT_EQ(json_of("\n" + whole), json) << "a stray empty line";
}

} // namespace
