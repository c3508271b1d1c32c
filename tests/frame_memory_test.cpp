// Frame ids belong to the device, not the run: the line's record keeps the next id and the end
// of a discovery left running, so that a run right after one that Ctrl-C stopped in the middle
// of its discovery takes none of that run's late answers for its own, and is not told the
// module is silent while the module only holds its requests until the discovery ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "api/api_mode.h"
#include "api/api_state.h"
#include "base/exit_status.h"
#include "catalog/tool_line.h"
#include "command_mode/guard_time.h"
#include "line/line_memory.h"
#include "support/module_frames.h"
#include "support/param_name.h"
#include "support/read_lines.h"
#include "testkit/sim_run.h"
#include "tool/every_node.h"

namespace {

using namespace std::chrono_literals;
using test::SimRun;
using test::SimWorld;

const DeviceIdentity pty_three{0x8803, 6, 1766278800123456789};

TEST(FrameRecord, ReadsBackTheNextFrameIdAndTheDiscoveryLeftRunning) {
  LineMemory memory{123456789012, 500};
  memory.next_frame_id = 0xFF;
  memory.discovery_end_ns = 123456789012 + 2500000000;
  LineMemory read;
  ASSERT_TRUE(read_line_record(line_record_text(pty_three, memory), pty_three, read));
  EXPECT_EQ(read.last_byte_ns, memory.last_byte_ns);
  EXPECT_EQ(read.guard_time_ms, 500);
  EXPECT_EQ(read.next_frame_id, 0xFF);
  EXPECT_EQ(read.discovery_end_ns, memory.discovery_end_ns);
}

// The first release's records end after the guard time: they still count, without frames.
TEST(FrameRecord, ARecordOfTheFirstReleaseStillCounts) {
  const std::string old_record = "rftools line 1\ndevice 34819\ninode 6\n"
                                 "changed 1766278800123456789\nlast-byte 42000000\n"
                                 "guard-time 250\n";
  LineMemory read{7, 7};
  read.next_frame_id = 9;
  read.discovery_end_ns = 9;
  ASSERT_TRUE(read_line_record(old_record, pty_three, read));
  EXPECT_EQ(read.last_byte_ns, 42000000);
  EXPECT_EQ(read.guard_time_ms, 250);
  EXPECT_EQ(read.next_frame_id, 0) << "no id: the run picks its own";
  EXPECT_EQ(read.discovery_end_ns, 0);
}

TEST(FrameRecord, DamagedFramesAreNoRecord) {
  const std::string head =
      line_record_text(pty_three, {42000000, 250})
          .substr(0, line_record_text(pty_three, {42000000, 250}).find("next-frame-id"));
  const std::string damaged[] = {
      head + "next-frame-id 256\ndiscovery-end 0\n",
      head + "next-frame-id -1\ndiscovery-end 0\n",
      head + "next-frame-id 5\n",
      head + "next-frame-id 5\ndiscovery-end -3\n",
      head + "discovery-end 0\nnext-frame-id 5\n",
      head + "next-frame-id 5\ndiscovery-end 0\nx\n",
  };
  for (const std::string& text : damaged) {
    LineMemory read{7, 7};
    EXPECT_FALSE(read_line_record(text, pty_three, read)) << text;
    EXPECT_EQ(read.last_byte_ns, 7) << "a record not read changes nothing";
  }
}

// Of two directories, the frames of the latest run count, as its last byte does.
TEST(FrameRecord, TheLatestRunsFramesCount) {
  const std::string base = testing::TempDir() + "rftools-frames-" + std::to_string(getpid());
  const std::string first = base + "-first";
  const std::string second = base + "-second";
  for (const std::string& path : {first, second}) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  LineMemory older{50000000, 250};
  older.next_frame_id = 200;
  older.discovery_end_ns = 52000000;
  LineMemory newer{60000000, 300};
  newer.next_frame_id = 17;
  remember_line(pty_three, newer, {first});
  remember_line(pty_three, older, {second});
  const RecalledLine recalled = recall_line(pty_three, {first, second});
  EXPECT_EQ(recalled.memory.last_byte_ns, 60000000);
  EXPECT_EQ(recalled.memory.next_frame_id, 17);
  EXPECT_EQ(recalled.memory.discovery_end_ns, 0);
  for (const std::string& path : {first, second})
    std::filesystem::remove_all(path);
}

rfsim::Settings network_of(int nodes) {
  rfsim::Settings settings;
  settings.ap = 1;
  settings.nodes = nodes;
  return settings;
}

RunOptions api_run() {
  RunOptions options;
  options.protocol = &api_mode_protocol;
  options.wait_for_answers = true;
  return options;
}

// The record `run` leaves, as the next run reads it back: this release's, or the first
// release's, which keeps no frames.
RecalledLine record_of(const SimRun& run, bool with_frames) {
  LineMemory memory = line_memory_of(*run.run, 0);
  if (with_frames) leave_frame_memory(*run.run, {}, memory);
  return {true, true, memory};
}

// The frame ids of the requests the host wrote.
std::set<int> request_ids(const std::string& wire) {
  std::set<int> ids;
  for (const std::string& frame : test::frames_in(wire, false)) {
    const auto type = static_cast<unsigned char>(frame[0]);
    if (frame.size() > 1 && (type == 0x08 || type == 0x09 || type == 0x17))
      ids.insert(static_cast<unsigned char>(frame[1]));
  }
  return ids;
}

const std::vector<std::string> nine = {"id", "my", "bd", "sl", "sh", "ch", "ni", "ee", "pl"};
const std::vector<std::string> nine_values = {"3332", "0", "3", "4086D1E5", "13A200",
                                              "C",    " ", "0", "4"};

std::vector<std::string> values(const RunResult& result) {
  std::vector<std::string> texts;
  for (const Answer& answer : result.answers)
    texts.push_back(answer_text(answer));
  return texts;
}

struct FirstRun {
  const char* name;
  bool remote_all; // a discovery for --remote all, or a plain ND
  bool with_frames;
};

// rfsend --api [--remote all] ... stopped at every 50 ms of its discovery, then at once
// rfquery --api: the second run gets the module's own nine values, each its answer; the first
// run's late records show as left over, and no id of the first run goes out again.
// Returns whether the second run saw any.
bool expect_run_after_stopped_discovery(const FirstRun& first_run, long stop_ms) {
  SimWorld world(network_of(5), 5s);
  SimRun first(world, api_run());
  first.stop_at_ms(stop_ms);
  if (first_run.remote_all) {
    first.lines(
        {discovery_line()}, AtcnEcho::hidden,
        for_every_node([](const Target& target) { return test::reads({"ni"}, target); }, 1));
  } else {
    first.lines({line_for(CommandUse::discover)});
  }
  const std::string where = std::string(first_run.name) + ", stopped at " +
                            std::to_string(stop_ms) + " ms:\n" + first.transcript.text() +
                            "--- then:\n";
  SimRun second(world, api_run());
  take_line_memory(*second.run, record_of(first, first_run.with_frames));
  take_frame_memory(*second.run, record_of(first, first_run.with_frames));
  const RunResult result = second.lines(test::reads(nine));
  const std::string shown = where + second.transcript.text();
  EXPECT_EQ(result.status, exit_completed) << shown;
  EXPECT_EQ(values(result), nine_values) << shown;
  EXPECT_EQ(shown.find("No answer"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("AP=1"), std::string::npos) << shown;
  // Each record the first run did not take shows, as left over.
  const std::string text = second.transcript.text();
  for (std::size_t at = text.find(": ND OK"); at != std::string::npos;
       at = text.find(": ND OK", at + 1)) {
    const std::size_t line = text.rfind('\n', at) + 1;
    EXPECT_TRUE(text.substr(line).starts_with("(left over from a run before: ")) << shown;
  }
  if (first_run.with_frames) {
    const std::set<int> before = request_ids(first.line->wire());
    for (const int id : request_ids(second.line->wire()))
      EXPECT_EQ(before.count(id), 0U) << "id " << id << " again:\n" << shown;
  }
  return text.find("(left over from a run before: ") != std::string::npos;
}

// A stop while the run reads NT, before its discovery: the discovery never starts, or the
// module would go on with it after the run.
TEST(StoppedDiscovery, AStopBeforeTheDiscoveryFrameSendsNone) {
  SimRun run(network_of(5), api_run());
  run.stop_at_ms(0);
  const RunResult result = run.lines({line_for(CommandUse::discover)});
  EXPECT_EQ(result.answers[0].status, AnswerStatus::stopped) << run.transcript.text();
  for (const std::string& frame : test::frames_in(run.line->wire(), false))
    EXPECT_FALSE(frame.ends_with("ND")) << run.transcript.text();
}

class RunAfterStoppedDiscovery : public testing::TestWithParam<FirstRun> {};

TEST_P(RunAfterStoppedDiscovery, GetsItsOwnAnswersAndShowsTheLeftovers) {
  // The discovery's frame goes out at once; NT is 2.5 s.
  bool leftovers = false;
  for (long stop_ms = 0; stop_ms <= 3000; stop_ms += 50) {
    leftovers = expect_run_after_stopped_discovery(GetParam(), stop_ms) || leftovers;
    if (HasFailure()) return;
  }
  EXPECT_TRUE(leftovers) << "no stop came during the discovery";
}

INSTANTIATE_TEST_SUITE_P(Records, RunAfterStoppedDiscovery,
                         testing::Values(FirstRun{"RemoteAll", true, true},
                                         FirstRun{"Discovery", false, true},
                                         FirstRun{"RecordOfTheFirstRelease", false, false}),
                         test::ByName());

} // namespace
