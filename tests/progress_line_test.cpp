// The status line of a run over many nodes: its text, when it is redrawn, how it leaves the
// screen, and that it goes to a terminal only. On a made-up clock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "run/progress_line.h"
#include "support/param_name.h"

namespace {

using std::chrono::milliseconds;
using Time = ProgressLine::Clock::time_point;

// The progress functions are given the time as an argument and return the bytes to write, so these
// tests step through a run without sleeping and compare exact strings. A ProgressLine carries the
// state from call to call: what is on the screen, when it was drawn and whether the transcript
// stands in the middle of a line. Times are offsets from this arbitrary start.
const Time start{std::chrono::seconds(1000)};

// `progress` is filled by position: whether discovery is still running, the nodes known, those
// answered and those failed. During discovery the text uses the node count alone.
struct TextCase {
  const char* name;
  NodeProgress progress;
  long elapsed_ms;
  const char* text;
};

class ProgressText : public testing::TestWithParam<TextCase> {};

TEST_P(ProgressText, SaysHowFarTheRunHasCome) {
  EXPECT_EQ(progress_text(GetParam().progress, milliseconds(GetParam().elapsed_ms)),
            GetParam().text);
}

// Tenths of a second are cut off, not rounded: 61999 ms gives 61.9 and 150 ms gives 0.1. The
// discovery cases also cover the plural, with "0 nodes" but "1 node".
INSTANTIATE_TEST_SUITE_P(
    Counts, ProgressText,
    testing::Values(
        TextCase{"Asking", {false, 250, 112, 3}, 4100, "nodes 112/250 answered, 3 failed, 4.1 s"},
        TextCase{
            "AllIn", {false, 1000, 997, 3}, 61999, "nodes 997/1000 answered, 3 failed, 61.9 s"},
        TextCase{"DiscoveryStarts", {true, 0, 0, 0}, 0, "discovery: 0 nodes, 0.0 s"},
        TextCase{"DiscoveryOne", {true, 1, 0, 0}, 150, "discovery: 1 node, 0.1 s"},
        TextCase{"DiscoveryMany", {true, 37, 0, 0}, 1299, "discovery: 37 nodes, 1.2 s"}),
    test::ByName());

// Each pair of calls sits on either side of a limit: 499 and 500 ms for the first drawing, 599 and
// 600 ms for the next, 100 ms after it. The call at 599 draws nothing and does not restart the
// interval, or the one at 600 would stay empty too.
TEST(ProgressLine, ShowsNothingInAShortRunThenRedrawsAtMostTenTimesASecond) {
  ProgressLine line = start_progress(true, start);
  EXPECT_EQ(redraw_progress(line, "nodes 0/9 answered, 0 failed, 0.4 s", start + milliseconds(499)),
            "");
  EXPECT_EQ(redraw_progress(line, "nodes 1/9 answered, 0 failed, 0.5 s", start + milliseconds(500)),
            "\rnodes 1/9 answered, 0 failed, 0.5 s");
  EXPECT_EQ(redraw_progress(line, "nodes 2/9 answered, 0 failed, 0.5 s", start + milliseconds(599)),
            "");
  EXPECT_EQ(redraw_progress(line, "nodes 2/9 answered, 0 failed, 0.6 s", start + milliseconds(600)),
            "\rnodes 2/9 answered, 0 failed, 0.6 s");
  // The same text again writes nothing.
  EXPECT_EQ(redraw_progress(line, "nodes 2/9 answered, 0 failed, 0.6 s", start + milliseconds(800)),
            "");
}

TEST(ProgressLine, AShorterTextBlanksWhatTheLongerOneLeft) {
  ProgressLine line = start_progress(true, start);
  const Time later = start + first_progress_after;
  ASSERT_EQ(redraw_progress(line, "discovery: 12 nodes, 9.9 s", later),
            "\rdiscovery: 12 nodes, 9.9 s");
  // The old text has 26 characters and the new one 12, so 14 blanks wipe the rest, and 14
  // backspaces bring the cursor back to the end of the new text.
  EXPECT_EQ(redraw_progress(line, "nodes 0/12 s", later + progress_interval),
            "\rnodes 0/12 s" + std::string(14, ' ') + std::string(14, '\b'));
}

TEST(ProgressLine, StepsAsideForTheTranscriptAndComesBackAfterAWholeLine) {
  ProgressLine line = start_progress(true, start);
  Time now = start + first_progress_after;
  // The 36 bytes are the carriage return and 35 characters of text, which is why clearing takes 35
  // blanks between two carriage returns.
  ASSERT_EQ(redraw_progress(line, "nodes 3/9 answered, 0 failed, 0.5 s", now).size(), 36U);
  EXPECT_EQ(clear_progress(line), "\r" + std::string(35, ' ') + "\r");
  EXPECT_EQ(clear_progress(line), "") << "cleared once";
  // A label without its answer yet: the status line would land in the middle of it.
  transcript_shown(line, "Node 0013A20040B00001 \"NODE1\"\natid:");
  // The interval has passed, so the unfinished transcript line is the one thing that holds back
  // the next drawing. Once it ends, the same `now` is enough to draw.
  now += progress_interval;
  EXPECT_EQ(redraw_progress(line, "nodes 3/9 answered, 0 failed, 0.6 s", now), "");
  transcript_shown(line, "3332\n");
  EXPECT_EQ(redraw_progress(line, "nodes 3/9 answered, 0 failed, 0.6 s", now),
            "\rnodes 3/9 answered, 0 failed, 0.6 s")
      << "the text it showed before it was cleared";
}

TEST(ProgressLine, OffDrawsAndClearsNothing) {
  ProgressLine line = start_progress(false, start);
  // Nine seconds is far beyond the first delay, so a line that was on would draw here.
  EXPECT_EQ(
      redraw_progress(line, "nodes 1/2 answered, 0 failed, 9.0 s", start + std::chrono::seconds(9)),
      "");
  EXPECT_EQ(clear_progress(line), "");
}

TEST(ProgressLine, IsWantedOnATerminalOnlyNeverInAPipeOrAFile) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  EXPECT_FALSE(progress_wanted(pipe_ends[1]));
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  // A regular file, the case of stderr redirected to disk; tmpfile removes it again when it is
  // closed.
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(progress_wanted(fileno(file)));
  std::fclose(file);
  // A pseudo-terminal gives the test a real terminal even where it runs without one. O_NOCTTY
  // keeps it from becoming the controlling terminal of the test process, and grantpt and unlockpt
  // have to succeed before the other end can be opened.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  EXPECT_TRUE(progress_wanted(terminal));
  close(terminal);
  close(master);
}

} // namespace
