#pragma once
// What the tests expect of a run, shared by the end-to-end tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rfsim/pty_module.h"

namespace test {

/// rfquery's transcript of a factory-fresh emulated module.
inline const std::string factory_transcript =
    "+++\nOK\natid:3332\natmy:0\natbd:3\natsl:4086D1E5\natsh:13A200\natch:C\natni: \n"
    "atee:0\natpl:4\n";

/// The line after "No answer from the module on PORT at RATE bit/s" in command mode.
inline const std::string speed_hint =
    "The module may be at another speed: speed_mode auto finds it\n";

/// rfquery's transcript when nothing answers: its own echoes, run together.
inline const std::string silent_transcript = "+++\natid:atmy:atbd:atsl:atsh:atch:atni:atee:atpl:";

/// A run that shows no "atcn" reads no more after it, but what came before its last read may
/// be the beginning of the answer to "atcn". So the transcript may end in any beginning of
/// that answer.
inline ::testing::AssertionResult transcript_is(const std::string& actual,
                                                const std::string& expected,
                                                const std::string& answer_to_atcn = "OK\n") {
  for (std::size_t shown = 0; shown <= answer_to_atcn.size(); ++shown) {
    if (actual == expected + answer_to_atcn.substr(0, shown)) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "transcript:\n" << actual << "\nexpected:\n" << expected;
}

/// A fixed-delay run's transcript, however late the answers came: without the fixed delays
/// waiting for them, an answer may show after the echo of a later line (on a loaded machine, or
/// where the line and its answer take about the pacing). So `actual` must hold the `echoes` whole
/// and in order, and what is left between and after them must be the `answers` in order, run
/// together, then any beginning of the answer to atcn (see transcript_is).
inline ::testing::AssertionResult echoes_and_answers(const std::string& actual,
                                                     const std::vector<std::string>& echoes,
                                                     const std::vector<std::string>& answers,
                                                     const std::string& answer_to_atcn = "OK\n") {
  std::string left;
  std::size_t at = 0;
  for (const std::string& echo : echoes) {
    const std::size_t found = actual.find(echo, at);
    if (found == std::string::npos) {
      return ::testing::AssertionFailure() << "no echo " << echo << " in order in:\n" << actual;
    }
    left += actual.substr(at, found - at);
    at = found + echo.size();
  }
  left += actual.substr(at);
  std::string expected;
  for (const std::string& answer : answers)
    expected += answer;
  for (std::size_t shown = 0; shown <= answer_to_atcn.size(); ++shown) {
    if (left == expected + answer_to_atcn.substr(0, shown)) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the answers, run together:\n"
                                       << left << "\nexpected:\n"
                                       << expected << "\nin the transcript:\n"
                                       << actual;
}

/// A fixed-delay run's transcript against the one it shows on an idle machine: the same echoes
/// ("+++", "atid:" or "atid1234\r\n") and answers in order, where each answer may come after the
/// echo of a later line (see echoes_and_answers).
inline ::testing::AssertionResult paced_transcript_is(const std::string& actual,
                                                      const std::string& expected,
                                                      const std::string& answer_to_atcn = "OK\n") {
  std::vector<std::string> echoes;
  std::vector<std::string> answers;
  for (std::size_t at = 0; at < expected.size();) {
    std::size_t end = expected.find('\n', at);
    end = end == std::string::npos ? expected.size() : end + 1;
    const std::string line = expected.substr(at, end - at);
    const std::size_t label = line.find(':');
    if (line.rfind("at", 0) == 0 && label != std::string::npos) {
      echoes.push_back(line.substr(0, label + 1)); // rfquery's label, then the answer
      answers.push_back(line.substr(label + 1));
    } else if (line.rfind("at", 0) == 0 || line.rfind("+++", 0) == 0) {
      echoes.push_back(line);
    } else {
      answers.push_back(line);
    }
    at = end;
  }
  return echoes_and_answers(actual, echoes, answers, answer_to_atcn);
}

// The module stamps a chunk when its thread reads it; on a loaded machine that read can come a
// few ms late (some 15 ms beside a busy loop per processor), which shortens the next gap as
// seen by the module. The tools' own timing is measured to the tenth of a ms by the benchmark;
// these bounds catch missing delays.
inline constexpr double min_guard_ms = 1950.0;
inline constexpr double min_pacing_ms = 25.0;

/// The gaps between the chunks the module received, in milliseconds.
inline std::vector<double> gaps_ms(const std::vector<rfsim::Chunk>& chunks) {
  std::vector<double> gaps;
  for (std::size_t i = 1; i < chunks.size(); ++i) {
    gaps.push_back(
        std::chrono::duration<double, std::milli>(chunks[i].at - chunks[i - 1].at).count());
  }
  return gaps;
}

} // namespace test
