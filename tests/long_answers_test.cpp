// What the tools know of an answer before it comes (its kind, NT), and a node discovery's
// records read back from their text.

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "catalog/order.h"
#include "catalog/request.h"
#include "command_mode/node_records.h"
#include "module/discovery_time.h"
#include "output/json.h"

namespace {

// The shape of an answer, as the run reads it from a line as the module does.
AnswerShape shape_of(std::string_view line) {
  const OrderText order = read_order(line);
  return order.fault == OrderFault::not_at_command
             ? AnswerShape::may_continue
             : answer_shape(make_request(order.letters, order.parameter));
}

TEST(AnswerShape, TellsDiscoveriesReadsOfTheModulesOwnAndTheRest) {
  const struct {
    const char* line;
    AnswerShape shape;
  } cases[] = {
      {"atnd\r\n", AnswerShape::discovery},
      {"ATND\r\n", AnswerShape::discovery},
      {"aTnD NODE1\r\n", AnswerShape::discovery},
      {"atndKITCHEN", AnswerShape::discovery},
      {" \natnd\r\n", AnswerShape::discovery}, // the module passes over leading blanks
      {"atid\r\n", AnswerShape::one_line},
      {"ATSL\r\n", AnswerShape::one_line},
      {"atni\r\n", AnswerShape::one_line},
      {"atd3\r\n", AnswerShape::one_line},         // every parameter of the catalog
      {"atid1234\r\n", AnswerShape::may_continue}, // a set: "OK" or "ERROR" says it is whole
      {"atwr\r\n", AnswerShape::may_continue},
      {"atvl\r\n", AnswerShape::may_continue},
      {"at\r\n", AnswerShape::may_continue},
      {"hello\r\n", AnswerShape::may_continue},
      {"xtnd\r\n", AnswerShape::may_continue},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shape_of(c.line), c.shape) << c.line;
}

TEST(ReadOrder, ReadsTheCommandAndItsParameterAsTheModuleDoes) {
  const OrderText order = read_order("\n  atni  Roof A\r\n");
  EXPECT_EQ(order.letters, "NI");
  EXPECT_EQ(order.parameter, "Roof A");
  EXPECT_EQ(read_order("at\r\n").letters, "");
}

// One sequence, as a run goes: NT stays what the module took last.
TEST(DiscoveryTime, FollowsTheNtThatTheRunSetOrRead) {
  long known_ms = default_discovery_time_ms;
  const struct {
    const char* line;
    Answer answer;
    long nt_ms;
  } steps[] = {
      {"atnt32", {AnswerStatus::ok, {}, {}}, 5000},
      {"atnt0", {AnswerStatus::error, {}, {}}, 5000}, // refused: out of range
      {"atntFD", {AnswerStatus::ok, {}, {}}, 5000},   // out of range, whatever the module said
      {"atnt 0A",
       {AnswerStatus::ok, {}, {}},
       1000}, // a space before the value, as the module allows
      {"atnt", {AnswerStatus::ok, "19", {}}, 2500}, // a read
      {"atnt", {AnswerStatus::error, {}, {}}, 2500},
      {"atid", {AnswerStatus::ok, "1F", {}}, 2500}, // another parameter
      {"ATNTfc", {AnswerStatus::ok, {}, {}}, 25200},
      {"atnt1x", {AnswerStatus::ok, {}, {}}, 25200}, // not hex
  };
  for (const auto& step : steps) {
    const OrderText order = read_order(step.line);
    note_discovery_time(make_request(order.letters, order.parameter), step.answer, known_ms);
    EXPECT_EQ(known_ms, step.nt_ms) << step.line;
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
