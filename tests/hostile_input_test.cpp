// Every tool with hostile text in every argument place: no crash, the documented status,
// nothing sent where the arguments are refused, and no sanitizer report.

#include <gtest/gtest.h>

#include "support/emulator.h"
#include "testkit/run_program.h"

namespace {

// Linux takes at most 128 KiB in one argument (MAX_ARG_STRLEN, its NUL included).
constexpr std::size_t largest_argument = 128 * 1024 - 1;

struct Kind {
  const char* name;
  std::string text;
};

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      {"Huge", std::string(largest_argument, 'A')},
      {"Empty", ""},
      {"Percent", "%s%n%x%p%%%999999d"},
      {"NotUtf8", "\xff\xfe\xc3\x28\x80"},
      {"Control", "\x01\x1b[2J\x7f\t\x08"},
  };
  return all;
}

struct Case {
  std::string name;
  std::string program;
  std::vector<std::string> args; // "{port}" stands for the emulator's port
  int status;
  std::string sent; // bytes that must reach the module when the run goes ahead
};

std::vector<Case> cases() {
  struct Tool {
    const char* name;
    std::string program;
    std::vector<std::string> args; // a command line that works
    // The status with `kind` in `place`, and the line that then must reach the module.
    int (*status)(std::size_t place, const Kind& kind);
    std::string (*line)(std::size_t place, const Kind& kind);
  };
  const auto none = [](std::size_t, const Kind&) { return std::string(); };
  const std::vector<Tool> tools = {
      {"Rfquery", RFQUERY_PATH, {"{port}", "3"}, [](std::size_t, const Kind&) { return 2; }, none},
      {"Rfconfig",
       RFCONFIG_PATH,
       {"{port}", "1", "2", "3", "3", "3"},
       [](std::size_t place, const Kind& kind) {
         if (place < 2 || place > 5) return 2;
         return kind.text.size() > 40 ? 2 : 0;
       },
       [](std::size_t place, const Kind& kind) {
         const char* const commands[] = {"atid", "atmy", "atdl", "atbd"};
         return commands[place - 2] + kind.text + "\r\n";
       }},
      {"Rfsend",
       RFSEND_PATH,
       {"{port}", "3", "atid"},
       [](std::size_t place, const Kind& kind) {
         if (place < 3) return 2;
         return kind.text.size() > 511 ? 1 : 0;
       },
       [](std::size_t, const Kind& kind) { return kind.text + "\r\n"; }},
  };
  std::vector<Case> all;
  for (const Tool& tool : tools) {
    for (std::size_t place = 1; place <= tool.args.size(); ++place) {
      for (const Kind& kind : kinds()) {
        Case hostile{std::string(tool.name) + "_Place" + std::to_string(place) + "_" + kind.name,
                     tool.program, tool.args, tool.status(place, kind), ""};
        hostile.args[place - 1] = kind.text;
        if (hostile.status == 0) hostile.sent = tool.line(place, kind);
        all.push_back(hostile);
      }
    }
  }
  // The one option that takes a value.
  for (const Kind& kind : kinds()) {
    all.push_back({std::string("Rfquery_Timeout_") + kind.name,
                   RFQUERY_PATH,
                   {"--timeout", kind.text, "{port}", "3"},
                   2,
                   ""});
  }
  // A mebibyte of orders at once.
  std::vector<std::string> orders(8, std::string(largest_argument, 'B'));
  orders.insert(orders.begin(), {"{port}", "3"});
  all.push_back({"Rfsend_EightHugeOrders", RFSEND_PATH, orders, 1, ""});
  return all;
}

class HostileInput : public testing::TestWithParam<Case> {};

TEST_P(HostileInput, EndsWithTheDocumentedStatusAndSendsNothingItRefused) {
  test::Emulator module;
  std::vector<std::string> argv = {GetParam().program};
  for (const std::string& arg : GetParam().args) {
    argv.push_back(arg == "{port}" ? module.port() : arg);
  }
  const test::RunResult run = test::run_program(argv);
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err.substr(0, 2000);
  EXPECT_EQ(run.err.find("runtime error:"), std::string::npos) << run.err.substr(0, 2000);
  const std::string wire = module.wire();
  if (GetParam().status == 2) {
    EXPECT_EQ(wire, "") << "refused arguments must not reach the module";
  } else {
    EXPECT_EQ(wire.rfind("+++", 0), 0U);
    EXPECT_NE(wire.find(GetParam().sent), std::string::npos) << "not sent verbatim";
    EXPECT_EQ(wire.find(std::string(600, 'A')), std::string::npos) << "a refused order went out";
    EXPECT_EQ(wire.find(std::string(600, 'B')), std::string::npos) << "a refused order went out";
  }
}

INSTANTIATE_TEST_SUITE_P(Arguments, HostileInput, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                           return param.param.name;
                         });

} // namespace
