// The transcript's queue against a terminal that takes nothing: showing never waits, what does
// not fit is left out with one line that says so where the gap is, and the end is bounded.

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <string>
#include <thread>

#include "command_mode/command_mode.h"
#include "run/run_loop.h"
#include "run/transcript.h"
#include "support/full_pipe.h"
#include "testkit/sim_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using test::FullPipe;

// Pieces of 100 bytes, each a line.
std::string piece(int number) {
  std::string text = std::to_string(number);
  text.resize(99, '.');
  return text + "\n";
}

// What a run's loop does while the transcript waits: writes it as the terminal takes it.
bool write_while_behind(Transcript& transcript, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  while (transcript_waiting_fd(transcript) >= 0 && Clock::now() < deadline) {
    pollfd room{transcript_waiting_fd(transcript), POLLOUT, 0};
    poll(&room, 1, 100);
    write_transcript(transcript);
  }
  return transcript_waiting_fd(transcript) < 0;
}

TEST(TranscriptQueue, WhatDoesNotFitIsLeftOutWithOneLineInItsPlace) {
  FullPipe err;
  ASSERT_TRUE(err.full());
  const int pieces = 1000;
  const int kept = static_cast<int>(transcript_queue_limit / 100);
  std::string text;
  std::thread terminal;
  {
    Transcript transcript(err.write_end());
    const auto started = Clock::now();
    for (int number = 0; number < pieces; ++number)
      show(transcript, piece(number));
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - started).count(), 2.0)
        << "showing waits for nobody";
    err.close_write_end();
    terminal = std::thread([&] { text = err.read_to_end(); });
    EXPECT_TRUE(write_while_behind(transcript, std::chrono::seconds(10)));
    show(transcript, "after the gap\n");
    EXPECT_TRUE(write_while_behind(transcript, std::chrono::seconds(10)));
  }
  terminal.join();
  std::string expected;
  for (int number = 0; number < kept; ++number)
    expected += piece(number);
  expected += "(left out " + std::to_string((pieces - kept) * 100) +
              " bytes: the standard error took nothing for a while)\nafter the gap\n";
  EXPECT_EQ(text, expected);
}

// Nothing is taken until the end: the end waits its bound on the run's clock and no more, and
// the line about what was lost goes where there is room for it.
TEST(TranscriptQueue, TheEndWaitsForATerminalThatTakesNothingOnlySoLong) {
  FullPipe err;
  ASSERT_TRUE(err.full());
  RunOptions options;
  options.protocol = &command_mode_protocol;
  test::SimRun sim({}, options, {B9600, {}, err.write_end()});
  show(sim.run->transcript, "+++\n");
  show(sim.run->transcript, "OK");
  const double ending = sim.elapsed_ms();
  finish_transcript(*sim.run);
  const double bound = std::chrono::duration<double, std::milli>(transcript_end_wait).count();
  EXPECT_EQ(sim.elapsed_ms() - ending, bound);
  EXPECT_LT(transcript_waiting_fd(sim.run->transcript), 0) << "what waited is dropped";
}

} // namespace
