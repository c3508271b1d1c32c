// API mode in the emulator: its frame code on its own, then the module answering frames. On a
// simulated clock, no pseudo-terminal.

#include <gtest/gtest.h>

#include <vector>

#include "rfsim/frame.h"
#include "rfsim/module.h"
#include "rfsim/nodes.h"
#include "support/module_frames.h"
#include "support/module_host.h"
#include "support/param_name.h"

namespace {

using namespace std::chrono_literals;
using rfsim::Settings;
using rfsim::Time;
using rfsim::api::FrameReader;
using test::api;
using test::at;
using test::bytes;
using test::exchange;
using test::frames_in;
using test::Host;
using test::instant;
using test::response;

// A frame is 0x7E, the length of the data in two bytes with the high one first, the data and a
// checksum: 0xFF less the low byte of the data's sum. Here 0x08 + 0x52 + 0x4E + 0x4A = 0xF2, which
// leaves 0x0D. The start byte and the length are not summed.
TEST(Frame, EncodesAsTheModuleMakersExamplesShow) {
  // An AT command frame for NJ with frame id 0x52.
  EXPECT_EQ(rfsim::api::frame(bytes({0x08, 0x52, 'N', 'J'}), false),
            bytes({0x7E, 0x00, 0x04, 0x08, 0x52, 0x4E, 0x4A, 0x0D}));
  // API mode 2 escapes 0x11 as 0x7D 0x31; the checksum is over the data as it was.
  EXPECT_EQ(rfsim::api::frame(bytes({0x23, 0x11}), true),
            bytes({0x7E, 0x00, 0x02, 0x23, 0x7D, 0x31, 0xCB}));
  // No data still makes a whole frame: length 0, and a checksum of 0xFF because the sum is 0.
  EXPECT_EQ(rfsim::api::frame("", false), bytes({0x7E, 0x00, 0x00, 0xFF}));
}

TEST(Frame, EscapesTheLengthAndTheChecksumToo) {
  // 0x11 bytes of data: the length's low byte is escaped; 0x81's checksum is 0x7E.
  const std::string seventeen(0x11, 'A');
  // Only the first four bytes are compared, so the check ends just before the data. An escaped
  // byte is sent as 0x7D and the byte XOR 0x20: 0x11 becomes 0x7D 0x31.
  EXPECT_EQ(rfsim::api::frame(seventeen, true).substr(0, 4), bytes({0x7E, 0x00, 0x7D, 0x31}));
  EXPECT_EQ(rfsim::api::frame(bytes({0x81}), true), bytes({0x7E, 0x00, 0x01, 0x81, 0x7D, 0x5E}));
  // The length stays 2 although four bytes carry the data, because it counts them before escaping.
  // The checksum does too: 0x7D + 0x13 = 0x90, which leaves 0x6F.
  EXPECT_EQ(rfsim::api::frame(bytes({0x7D, 0x13}), true),
            bytes({0x7E, 0x00, 0x02, 0x7D, 0x5D, 0x7D, 0x33, 0x6F}));
  EXPECT_EQ(rfsim::api::frame(bytes({0x7D, 0x13}), false),
            bytes({0x7E, 0x00, 0x02, 0x7D, 0x13, 0x6F}));
}

// 37 is odd, so the byte values repeat only after 256 bytes, and adding the length makes each run
// start at another value. Special bytes thus fall in different places, and the checksum varies as
// well.
TEST(Frame, EveryLengthReadsBackInBothModes) {
  for (const bool escaped : {false, true}) {
    for (std::size_t length = 0; length <= rfsim::api::max_frame_data; ++length) {
      std::string data;
      // Every byte value turns up, the special ones included.
      for (std::size_t i = 0; i < length; ++i)
        data += static_cast<char>((i * 37 + length) & 0xFF);
      // Exactly one frame must come back. For length 0 that is one empty frame, which is not the
      // same as no frame.
      EXPECT_EQ(frames_in(rfsim::api::frame(data, escaped), escaped),
                std::vector<std::string>{data})
          << "length " << length << (escaped ? " escaped" : "");
    }
  }
}

TEST(Frame, PassesOverGarbageAndDropsBadFrames) {
  for (const bool escaped : {false, true}) {
    const std::string first = at("ID");
    const std::string second = at("MY", 2);
    std::string bad = rfsim::api::frame(at("SL"), escaped);
    // The last byte is the checksum, or in mode 2 possibly the second half of its escaped pair, so
    // adding one spoils it in either mode.
    bad.back() = static_cast<char>(bad.back() + 1);
    // The impossible length of 0xFFFF must be given up as soon as it is read. A reader that waited
    // for that many bytes would swallow "more" and the second good frame.
    const std::string stream = "junk\r\n" + rfsim::api::frame(first, escaped) + bad +
                               bytes({0x7E, 0xFF, 0xFF}) + "more" +
                               rfsim::api::frame(second, escaped);
    // The reader keeps the frame begun and its count from byte to byte, so each mode gets a new
    // one.
    FrameReader reader;
    std::vector<std::string> frames;
    for (const char byte : stream) {
      if (std::optional<std::string> frame = reader.take(byte, escaped)) frames.push_back(*frame);
    }
    EXPECT_EQ(frames, (std::vector<std::string>{first, second})) << escaped;
    // "junk" and "more" lie outside a frame and are passed over without being counted.
    EXPECT_EQ(reader.dropped(), 2U) << "the bad checksum and the length of 0xFFFF";
  }
}

// The first frame promises five bytes of data but only two come before the next 0x7E. In mode 2 a
// 0x7E within a frame is always sent escaped, so a bare one can only be a start. In mode 1 it may
// be data, and this recovery is not possible.
TEST(Frame, InMode2AStartByteCutsShortAFrameBegun) {
  const std::string whole = at("ID");
  const std::string stream = bytes({0x7E, 0x00, 0x05, 0x08, 0x01}) + rfsim::api::frame(whole, true);
  FrameReader reader;
  std::vector<std::string> frames;
  for (const char byte : stream) {
    if (std::optional<std::string> frame = reader.take(byte, true)) frames.push_back(*frame);
  }
  EXPECT_EQ(frames, std::vector<std::string>{whole});
  EXPECT_EQ(reader.dropped(), 1U);
}

// The module sends this status unasked at its start, and only in API mode. The tests below read it
// away first, or it would be taken for the first answer to a request.
TEST(ApiMode, SaysHardwareResetWhenItStarts) {
  EXPECT_EQ(Host(api(1)).wait(0ns), rfsim::api::frame(bytes({0x8A, 0x00}), false));
  EXPECT_EQ(Host(api(2)).wait(0ns), rfsim::api::frame(bytes({0x8A, 0x00}), true));
  EXPECT_EQ(Host(api(0)).wait(0ns), "");
}

// One table row: the data of the requests, sent in order to one module, and all the responses
// expected. A request that gets no answer has no entry, so the two lists can differ in length.
struct Frames {
  const char* name;
  std::vector<std::string> requests;
  std::vector<std::string> responses;
};

class ApiFrames : public testing::TestWithParam<Frames> {};

// Each mode gets its own module, so values set in one pass or row don't reach the next.
TEST_P(ApiFrames, AnswerWithBinaryValuesInEachParametersWidth) {
  for (const int mode : {1, 2}) {
    Settings settings = api(mode);
    // Makes EE fail with status 1, which the Refusals row expects; without this it would be an
    // ordinary parameter.
    settings.error_command = "EE";
    Host host(settings);
    host.wait(0ns); // the modem status
    EXPECT_EQ(exchange(host, GetParam().requests, mode), GetParam().responses) << "AP=" << mode;
  }
}

// The arguments of response are the name, the frame id, the status and the value. Status 1 is an
// error, as for setting the read-only SH; 2 an unknown command, as ZZ; 3 a bad value, as 0x0A for
// CH, whose lowest is 0x0B. A set may bring fewer bytes than the parameter's width, but a read
// fills it: DL set to FF reads as 00 00 00 FF.
INSTANTIATE_TEST_SUITE_P(
    Table, ApiFrames,
    testing::Values(
        Frames{"Reads",
               {at("ID"), at("SL", 2), at("SH", 3), at("BD", 4), at("CH", 5), at("NI", 6)},
               {response("ID", 1, 0, bytes({0x33, 0x32})),
                response("SL", 2, 0, bytes({0x40, 0x86, 0xD1, 0xE5})),
                response("SH", 3, 0, bytes({0x00, 0x13, 0xA2, 0x00})),
                response("BD", 4, 0, bytes({0, 0, 0, 3})), response("CH", 5, 0, bytes({0x0C})),
                response("NI", 6, 0, " ")}},
        Frames{"Identity",
               {at("HV", 2), at("VR", 3), at("CE", 4), at("NT", 5)},
               {response("HV", 2, 0, bytes({0x17, 0x44})),
                response("VR", 3, 0, bytes({0x10, 0xEF})), response("CE", 4, 0, bytes({0})),
                response("NT", 5, 0, bytes({0x19}))}},
        // Letters in either case, answered as they came.
        Frames{"LowerCase", {at("id", 7)}, {response("id", 7, 0, bytes({0x33, 0x32}))}},
        Frames{"Sets",
               {at("ID", 1, bytes({0x12, 0x34})), at("ID", 2), at("DL", 3, bytes({0xFF})),
                at("DL", 4), at("NI", 5, "Roof"), at("NI", 6)},
               {response("ID", 1, 0), response("ID", 2, 0, bytes({0x12, 0x34})),
                response("DL", 3, 0), response("DL", 4, 0, bytes({0, 0, 0, 0xFF})),
                response("NI", 5, 0), response("NI", 6, 0, "Roof")}},
        // A frame carries a value as it is: the factory NI, a blank, can be set back.
        Frames{"BlankNi",
               {at("NI", 1, "Roof"), at("NI", 2, " "), at("NI", 3)},
               {response("NI", 1, 0), response("NI", 2, 0), response("NI", 3, 0, " ")}},
        Frames{"Refusals",
               {at("ZZ"), at("ID", 2, bytes({0x01, 0x00, 0x00})), at("SH", 3, bytes({0})),
                at("CH", 4, bytes({0x0A})), at("EE", 5), at("CN", 6, bytes({1}))},
               {response("ZZ", 1, 2), response("ID", 2, 3), response("SH", 3, 1),
                response("CH", 4, 3), response("EE", 5, 1), response("CN", 6, 3)}},
        // KY is write-only; a value of more than 16 bytes is refused.
        Frames{
            "Key",
            {at("KY", 1, std::string(16, '\x11')), at("KY", 2), at("KY", 3, std::string(17, 'k'))},
            {response("KY", 1, 0), response("KY", 2, 0), response("KY", 3, 3)}},
        // Frame id 0 asks for no response; frames of other types and short ones are passed
        // over.
        Frames{"Silent",
               {at("ID", 0), at("ID", 0, "", 0x01), bytes({0x08, 0x01, 'I'}), at("MY", 9)},
               {response("MY", 9, 0, bytes({0, 0}))}},
        Frames{"Queued",
               {at("MY", 1, bytes({0x22}), 0x09), at("MY", 2, "", 0x09)},
               {response("MY", 1, 0), response("MY", 2, 0, bytes({0, 0x22}))}}),
    test::ByName());

TEST(ApiMode, ReadsItsOwnModeAsAp) {
  for (const int mode : {1, 2}) {
    Host host(api(mode));
    host.wait(0ns);
    EXPECT_EQ(exchange(host, {at("AP")}, mode),
              std::vector<std::string>{response("AP", 1, 0, bytes({mode}))});
  }
}

// The second request has another frame id, so its answer can't be a late one to the spoiled frame,
// and it shows that the reader found its place again.
TEST(ApiMode, DropsAFrameWithABadChecksum) {
  Host host(api(1));
  host.wait(0ns);
  std::string bad = rfsim::api::frame(at("ID"), false);
  bad.back() = static_cast<char>(bad.back() ^ 0x01);
  EXPECT_EQ(host.ask(bad, 1s), "");
  EXPECT_EQ(exchange(host, {at("ID", 2)}, 1),
            std::vector<std::string>{response("ID", 2, 0, bytes({0x33, 0x32}))});
}

// Type 0x09 queues a value: it is answered with status 0 at once, but the line rate stays at 9600
// until something applies it. Even a plain read of an unrelated parameter does. Only the number of
// answers is checked at that step, because AC and ID answer differently.
TEST(ApiMode, AQueuedValueAppliesWithAcOrTheNextCommandFrame) {
  for (const std::string& apply : {at("AC", 2), at("ID", 2)}) {
    Host host(api(1));
    host.wait(0ns);
    EXPECT_EQ(exchange(host, {at("BD", 1, bytes({7}), 0x09)}, 1),
              std::vector<std::string>{response("BD", 1, 0)});
    EXPECT_EQ(host.module.line_rate(), 9600) << "queued";
    EXPECT_EQ(exchange(host, {apply}, 1).size(), 1U);
    EXPECT_EQ(host.module.line_rate(), 115200) << "applied";
  }
}

TEST(ApiMode, Mode2EscapesTheValuesBothWays) {
  Host host(api(2));
  host.wait(0ns);
  std::string sent = host.ask(rfsim::api::frame(at("MY", 0x7E, bytes({0x11, 0x13})), true), 100ms);
  sent += host.ask(rfsim::api::frame(at("MY", 2), true), 100ms);
  // Looks at the raw bytes, so the test fails if the module sends the value unescaped. The frame
  // id 0x7E in the first request needs escaping as well.
  EXPECT_NE(sent.find(bytes({0x7D, 0x31, 0x7D, 0x33})), std::string::npos);
  EXPECT_EQ(frames_in(sent, true),
            (std::vector<std::string>{response("MY", 0x7E, 0),
                                      response("MY", 2, 0, bytes({0x11, 0x13}))}));
  EXPECT_EQ(host.module.value("MY"), "1113");
}

TEST(ApiMode, PlusPlusPlusStillEntersCommandModeWithTextLines) {
  Host host(api(1));
  host.wait(0ns);
  ASSERT_EQ(host.enter(), "OK\r");
  EXPECT_EQ(host.send("atap\r"), "1\r");
  EXPECT_EQ(host.send("athv\r"), "1744\r");
  EXPECT_EQ(host.send("atcn\r"), "OK\r");
  EXPECT_EQ(exchange(host, {at("VR")}, 1),
            std::vector<std::string>{response("VR", 1, 0, bytes({0x10, 0xEF}))});
}

// A read shows the new value at once while the module still runs in the old mode. CN applies it
// and leaves command mode; AC applies it and stays. The exact list after CN also shows that
// entering API mode this way sends no modem status.
TEST(ApiMode, AtapTakesEffectAfterCnOrAcAsOnAModule) {
  Host host;
  ASSERT_EQ(host.enter(), "OK\r");
  EXPECT_EQ(host.send("atap2\r"), "OK\r");
  EXPECT_EQ(host.module.api_mode(), 0);
  EXPECT_EQ(host.send("atap\r"), "2\r");
  EXPECT_EQ(host.send("atcn\r"), "OK\r");
  EXPECT_EQ(host.module.api_mode(), 2);
  EXPECT_EQ(exchange(host, {at("AP")}, 2),
            std::vector<std::string>{response("AP", 1, 0, bytes({2}))});

  ASSERT_EQ(host.enter(), "OK\r");
  EXPECT_EQ(host.send("atap1\r"), "OK\r");
  EXPECT_EQ(host.send("atac\r"), "OK\r");
  EXPECT_EQ(host.module.api_mode(), 1);
  EXPECT_TRUE(host.module.in_command_mode());
}

// The response must still come as a frame, so the mode may change only after it is sent.
TEST(ApiMode, AtapZeroInAFrameLeavesApiModeAfterItsResponse) {
  Host host(api(1));
  host.wait(0ns);
  EXPECT_EQ(exchange(host, {at("AP", 1, bytes({0}))}, 1),
            std::vector<std::string>{response("AP", 1, 0)});
  EXPECT_EQ(host.module.api_mode(), 0);
  // A frame now is data for the air, and answers nothing.
  const std::string request = rfsim::api::frame(at("ID", 2), false);
  EXPECT_EQ(host.ask(request, 100ms), "");
  const std::vector<rfsim::Packet> sent = host.module.take_transmitted();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].bytes, request);
}

TEST(ApiMode, NodeDiscoveryGivesOneResponsePerNodeThenAnEmptyOne) {
  Settings settings = api(1);
  settings.nodes = 2;
  Host host(settings);
  host.wait(0ns);
  const Time asked = host.now;
  host.send(rfsim::api::frame(at("ND", 7), false));
  const std::vector<test::Arrival> arrivals = host.follow(3s);
  ASSERT_EQ(arrivals.size(), 3U);
  const auto record = [](int index) {
    return response("ND", 7, 0, rfsim::record_bytes(rfsim::remote_node(index)));
  };
  EXPECT_EQ(frames_in(arrivals[0].bytes, false), std::vector<std::string>{record(1)});
  EXPECT_EQ(frames_in(arrivals[1].bytes, false), std::vector<std::string>{record(2)});
  EXPECT_EQ(frames_in(arrivals[2].bytes, false), std::vector<std::string>{response("ND", 7, 0)});
  // NT is 0x19 by default, 25 steps of 100 ms. The closing empty response waits for the end of
  // that time even though both nodes have answered.
  EXPECT_EQ(arrivals[2].at - asked, 2500ms);
  EXPECT_EQ(rfsim::record_bytes(rfsim::remote_node(1)),
            bytes({0, 1, 0, 0x13, 0xA2, 0, 0x40, 0xB0, 0, 1, 0x25}) + "NODE1" + bytes({0}));
}

TEST(ApiMode, AFrameCrossesTheLineByteByByteBothWays) {
  // Plain settings as the base give the line its real speed, so every byte is an arrival of its
  // own.
  Settings settings = api(1, Settings{});
  settings.answer_delay = 0ms;
  Host host(settings);
  // The status frame is 6 bytes, about 6.3 ms at 9600 bit/s, so 10 ms is enough to clear the line
  // before the timing starts.
  host.collect(10ms); // the modem status
  const auto byte = rfsim::byte_time(9600);
  const Time sent = host.now;
  const std::string request = rfsim::api::frame(at("ID"), false); // 8 bytes
  host.send(request);
  const std::vector<test::Arrival> arrivals = host.follow(1s);
  const std::string expected = rfsim::api::frame(response("ID", 1, 0, bytes({0x33, 0x32})), false);
  ASSERT_EQ(arrivals.size(), expected.size());
  // The module can answer only once all 8 bytes of the request are in, and its first byte then
  // takes one byte time: 9 in all. The answer is 11 bytes long, so its last one arrives after 19,
  // about 19.8 ms.
  EXPECT_EQ(arrivals.front().at, sent + byte * static_cast<long>(request.size() + 1));
  EXPECT_EQ(arrivals.back().at, sent + byte * static_cast<long>(request.size() + expected.size()));
}

// Five bytes of head come before the remote data. The 0x11 at its end is escaped on the line in
// mode 2 and must come back as it was.
TEST(ApiMode, RemoteDataComesAsReceivedPacketFrames) {
  Settings settings = api(2);
  settings.remote_data = "hi\x11";
  settings.remote_every = 100ms;
  Host host(settings);
  host.wait(0ns);
  EXPECT_EQ(frames_in(host.collect(100ms), true),
            std::vector<std::string>{bytes({0x81, 0x00, 0x01, 0x28, 0x00}) + "hi\x11"});
}

// The limit of one leaves the second request unanswered. The modem status read before doesn't use
// it up, or the first would get no answer either.
TEST(ApiMode, AHungModuleAnswersNoFrames) {
  Settings settings = api(1);
  settings.answer_limit = 1;
  Host host(settings);
  host.wait(0ns);
  EXPECT_EQ(exchange(host, {at("ID", 1), at("ID", 2)}, 1).size(), 1U);
}

} // namespace
