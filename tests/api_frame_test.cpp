/*
 * Pins down how API frames are built, decoded and put into words, in AP=1 (plain) and AP=2
 * (escaped). Most tests run a table of cases, with the expected bytes or text written out by hand.
 * The decoder tests build a wire with api_frame() or literal bytes, feed it through decode_all(),
 * and compare both the frames and the decoder's counters. One ApiDecoder keeps its state between
 * calls, so a test that splits its input must go on with the same decoder and in wire order. The
 * last tests follow a typed order through read_order(), make_request() and parameter_bytes() to
 * the bytes of a frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "api/api_frame.h"
#include "api/api_values.h"
#include "api/frame_summary.h"
#include "catalog/order.h"
#include "catalog/request.h"

namespace {

using Frames = std::vector<ApiBytes>;

// Copies the characters without a closing zero, so a case that needs the terminator, as an ND
// record does, joins {0x00} itself.
ApiBytes text_bytes(std::string_view text) { return ApiBytes(text.begin(), text.end()); }

// Puts the parts together as they are, with no escaping. Expected wires built with it must
// therefore spell out their escapes.
ApiBytes joined(std::initializer_list<ApiBytes> parts) {
  ApiBytes all;
  for (const ApiBytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Every frame the decoder gives for `input`, fed in one piece.
Frames decode_all(ApiDecoder& decoder, std::span<const std::uint8_t> input) {
  // `input` is this function's own copy of the span. api_decode() moves it forward past what it
  // has taken and gives one frame a call, so the loop calls again until it returns false.
  Frames frames;
  ApiBytes frame;
  while (api_decode(decoder, input, frame))
    frames.push_back(frame);
  // A false return must mean that the input is used up, not that decoding stopped early. Bytes of
  // an unfinished frame are then held in the decoder, and the next call goes on from there.
  EXPECT_TRUE(input.empty());
  return frames;
}

// Uses a fresh decoder that is gone on return, so this fits only where the frames alone matter:
// counters and an unfinished frame are lost with it.
Frames decode_all(ApiMode mode, std::span<const std::uint8_t> input) {
  ApiDecoder decoder{.mode = mode};
  return decode_all(decoder, input);
}

// The random test picks from this with round % 2 and takes both entries in turn, so a change in
// the number of entries needs a change there.
const ApiMode both_modes[] = {ApiMode::plain, ApiMode::escaped};

// A frame data of `length` bytes that holds every byte value, those AP=2 escapes included.
ApiBytes every_byte(std::size_t length) {
  // 7 has no factor in common with 256, so i * 7 runs through all byte values before it repeats:
  // from 256 bytes on each value is there. Shorter data holds a part of them, starting 0x7B, 0x82,
  // 0x89.
  ApiBytes data(length);
  for (std::size_t i = 0; i < length; ++i)
    data[i] = static_cast<std::uint8_t>(i * 7 + 0x7B);
  return data;
}

// An AT response with frame id 1, status 0 and value 0x3332. Neither its bytes, its length 7 nor
// its checksum 0x84 needs an escape, so its wire is the same 11 bytes in both modes. Several tests
// count on that.
const ApiBytes id_answer = {0x88, 0x01, 'I', 'D', 0x00, 0x33, 0x32};
// A modem status frame. Its wire is 6 bytes in both modes: 7E 00 02 8A 06 6F.
const ApiBytes coordinator_started = {0x8A, 0x06};

TEST(ApiFrame, ChecksumIsFfLessTheLowByteOfTheSum) {
  struct Case {
    ApiBytes data;
    std::uint8_t checksum;
  };
  // For example 08 + 01 + 4E + 4A is A1, and FF - A1 is 5E. Two bytes of FF add up to 1FE, whose
  // low byte FE leaves 01. No data at all leaves FF.
  const Case cases[] = {
      {{}, 0xFF},
      {{0x08, 0x01, 'N', 'J'}, 0x5E},
      {{0x08, 0x52, 'M', 'Y'}, 0xFF}, // the sum is 0x100: only its low byte counts
      {{0xFF, 0xFF}, 0x01},
      {{0x81}, 0x7E},
  };
  for (const Case& c : cases)
    EXPECT_EQ(api_checksum(c.data), c.checksum) << testing::PrintToString(c.data);
}

TEST(ApiFrame, AtCommandsOnTheWire) {
  struct Case {
    std::uint8_t type;
    std::uint8_t id;
    const char* command;
    ApiBytes parameter;
    ApiMode mode;
    ApiBytes wire;
  };
  // Length and checksum are those of the data before escaping. With frame id 7D and parameter 11
  // 13 the length stays 6 and the checksum C9 in both modes, though AP=2 puts three more bytes on
  // the wire. A command that is not two characters long gives an empty wire instead of a frame.
  const Case cases[] = {
      {frame_at_command,
       0x01,
       "NJ",
       {},
       ApiMode::plain,
       {0x7E, 0x00, 0x04, 0x08, 0x01, 'N', 'J', 0x5E}},
      {frame_at_command,
       0x52,
       "MY",
       {},
       ApiMode::escaped,
       {0x7E, 0x00, 0x04, 0x08, 0x52, 'M', 'Y', 0xFF}},
      {frame_at_queued,
       0x01,
       "ID",
       {0x33, 0x32},
       ApiMode::plain,
       {0x7E, 0x00, 0x06, 0x09, 0x01, 'I', 'D', 0x33, 0x32, 0x03}},
      // Frame id and parameter bytes that AP=2 escapes, and that AP=1 sends as they are.
      {frame_at_command,
       0x7D,
       "ID",
       {0x11, 0x13},
       ApiMode::escaped,
       {0x7E, 0x00, 0x06, 0x08, 0x7D, 0x5D, 'I', 'D', 0x7D, 0x31, 0x7D, 0x33, 0xC9}},
      {frame_at_command,
       0x7D,
       "ID",
       {0x11, 0x13},
       ApiMode::plain,
       {0x7E, 0x00, 0x06, 0x08, 0x7D, 'I', 'D', 0x11, 0x13, 0xC9}},
      {frame_at_command, 0x01, "I", {}, ApiMode::plain, {}},
      {frame_at_command, 0x01, "IDX", {}, ApiMode::plain, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(api_at_command(c.type, c.id, c.command, c.parameter, c.mode), c.wire)
        << c.command << " id " << int{c.id};
}

TEST(ApiFrame, EscapedModeEscapesTheLengthAndTheChecksumToo) {
  struct Case {
    ApiBytes data;
    ApiBytes wire;
  };
  // An escape is 7D followed by the byte with its bit 0x20 flipped: 7E becomes 7D 5E and 13
  // becomes 7D 33. The two cases of zeros are there for their lengths: 0x13 needs an escape in the
  // low byte, 0x7D11 in both. Their data adds up to 0, hence the checksum FF.
  const Case cases[] = {
      {{0x81}, {0x7E, 0x00, 0x01, 0x81, 0x7D, 0x5E}}, // checksum 0x7E
      {{0x7E}, {0x7E, 0x00, 0x01, 0x7D, 0x5E, 0x81}},
      {ApiBytes(0x13, 0x00), joined({{0x7E, 0x00, 0x7D, 0x33}, ApiBytes(0x13, 0x00), {0xFF}})},
      {ApiBytes(0x7D11, 0x00),
       joined({{0x7E, 0x7D, 0x5D, 0x7D, 0x31}, ApiBytes(0x7D11, 0x00), {0xFF}})},
  };
  for (const Case& c : cases)
    EXPECT_EQ(api_frame(c.data, ApiMode::escaped), c.wire) << c.data.size() << " bytes";
}

TEST(ApiFrame, EveryLengthUpToTheLargestGoesAndComesBack) {
  // Besides the smallest and the largest, these lengths have bytes that AP=2 must escape in the
  // header: 0x1113 and 0x7E7D in both places.
  const std::size_t lengths[] = {0,    1,    2,     0x11,   0x13,   0x7D,
                                 0x7E, 0xFF, 0x100, 0x1113, 0x7E7D, frame_data_limit};
  for (const ApiMode mode : both_modes) {
    for (const std::size_t length : lengths) {
      const ApiBytes data = every_byte(length);
      const ApiBytes wire = api_frame(data, mode);
      ASSERT_FALSE(wire.empty()) << length;
      if (mode == ApiMode::plain) {
        // The four bytes around the data are the start byte, two of length and the checksum.
        EXPECT_EQ(wire.size(), length + 4);
      } else {
        // The escaped size depends on the data, so what is checked is the rule that
        // resynchronising rests on: an unescaped start byte stands at the start of a frame and
        // nowhere else in it.
        EXPECT_EQ(std::count(wire.begin(), wire.end(), frame_start), 1) << length;
      }
      EXPECT_EQ(decode_all(mode, wire), Frames{data}) << length << " bytes, AP=" << int(mode);
    }
  }
  // One byte over the limit is refused with an empty result, not cut or sent with a length that
  // has wrapped round.
  EXPECT_TRUE(api_frame(ApiBytes(frame_data_limit + 1, 0), ApiMode::plain).empty());
}

TEST(ApiDecoder, FramesSplitAcrossReadsAtEveryPosition) {
  for (const ApiMode mode : both_modes) {
    // Holds a start byte and bytes that AP=2 escapes, so that some splits fall between an escape
    // byte and the byte it belongs to.
    const ApiBytes first = {0x88, 0x7D, 'I', 'D', 0x00, 0x7E, 0x11, 0x13};
    const ApiBytes wire = joined({api_frame(first, mode), api_frame(coordinator_started, mode)});
    // Runs to wire.size() inclusive: at both ends one of the two reads is empty, which must change
    // nothing.
    for (std::size_t split = 0; split <= wire.size(); ++split) {
      ApiDecoder decoder{.mode = mode};
      Frames frames = decode_all(decoder, std::span(wire).first(split));
      const Frames rest = decode_all(decoder, std::span(wire).subspan(split));
      frames.insert(frames.end(), rest.begin(), rest.end());
      EXPECT_EQ(frames, (Frames{first, coordinator_started})) << "split at " << split;
      // A frame that is merely split must not be taken for noise and looked at again.
      EXPECT_EQ(decoder.passed_over, 0U);
    }
    // And one byte a read.
    ApiDecoder decoder{.mode = mode};
    Frames frames;
    for (const std::uint8_t byte : wire) {
      const Frames got = decode_all(decoder, std::span(&byte, 1));
      frames.insert(frames.end(), got.begin(), got.end());
    }
    EXPECT_EQ(frames, (Frames{first, coordinator_started}));
  }
}

TEST(ApiDecoder, BytesOutsideFramesArePassedOverAndCounted) {
  for (const ApiMode mode : both_modes) {
    // The noise holds no 0x7E, since that would open a frame. The 7D at the end checks that an
    // escape byte outside a frame starts nothing and does not leave the decoder in the middle of
    // one.
    const ApiBytes wire = joined({text_bytes("hello"),
                                  api_frame(id_answer, mode),
                                  text_bytes("\r\nOK\r"),
                                  api_frame(coordinator_started, mode),
                                  {0x7D, 0x11, 0x00}});
    ApiDecoder decoder{.mode = mode};
    EXPECT_EQ(decode_all(decoder, wire), (Frames{id_answer, coordinator_started}));
    EXPECT_EQ(decoder.passed_over, 5U + 5U + 3U) << "AP=" << int(mode);
    EXPECT_FALSE(api_mid_frame(decoder));
  }
}

TEST(ApiDecoder, AFrameWithABadChecksumIsDroppedAndCounted) {
  for (const ApiMode mode : both_modes) {
    // Framed as plain even for the AP=2 round, which is sound because id_answer needs no escapes.
    // The changed checksum is 85 instead of 84, and no escape either.
    ApiBytes bad = api_frame(id_answer, ApiMode::plain);
    bad.back() ^= 0x01;
    const ApiBytes wire = joined({bad, api_frame(coordinator_started, mode)});
    ApiDecoder decoder{.mode = mode};
    EXPECT_EQ(decode_all(decoder, wire), Frames{coordinator_started}) << "AP=" << int(mode);
    EXPECT_EQ(decoder.bad_checksums, 1U);
    // The whole frame counts, its start byte included: 11 bytes. In AP=1 they are looked at again
    // first, but hold no further start byte.
    EXPECT_EQ(decoder.passed_over, bad.size());
  }
}

TEST(ApiDecoder, LengthZeroIsAnEmptyFrame) {
  for (const ApiMode mode : both_modes) {
    // With no data the checksum must be FF, so the first frame is good and the second, with FE, is
    // not. The result is one frame without data, which is different from no frame.
    const ApiBytes wire = {0x7E, 0x00, 0x00, 0xFF, 0x7E, 0x00, 0x00, 0xFE};
    ApiDecoder decoder{.mode = mode};
    EXPECT_EQ(decode_all(decoder, wire), Frames{ApiBytes{}});
    EXPECT_EQ(decoder.bad_checksums, 1U);
  }
}

// In AP=2 a start byte inside a frame can only begin the next one.
TEST(ApiDecoder, EscapedModeStartsOverAtAStartByteInsideAFrame) {
  // Announces 8 bytes of data but brings 2 before the next start byte.
  const ApiBytes cut = {0x7E, 0x00, 0x08, 0x88, 0x01};
  const ApiBytes wire = joined({cut, api_frame(id_answer, ApiMode::escaped), cut, cut,
                                api_frame(coordinator_started, ApiMode::escaped)});
  ApiDecoder decoder{.mode = ApiMode::escaped};
  EXPECT_EQ(decode_all(decoder, wire), (Frames{id_answer, coordinator_started}));
  // The first piece is cut by the answer's start byte, the second by the third piece's, and the
  // third by the status frame's. None gets as far as a checksum, so these count as cut and not as
  // bad checksums.
  EXPECT_EQ(decoder.cut_frames, 3U);
  EXPECT_EQ(decoder.passed_over, 3 * cut.size());
  EXPECT_EQ(decoder.bad_checksums, 0U);
}

// In AP=1 a 0x7E is data where the length says so; a cut frame swallows what follows until
// its length has passed, then fails its checksum, and the frames inside it are found.
TEST(ApiDecoder, PlainModeFindsFramesSwallowedByACutOne) {
  const ApiBytes answer = api_frame(id_answer, ApiMode::plain);
  const ApiBytes status = api_frame(coordinator_started, ApiMode::plain);
  // Its length takes in the answer and the first three bytes of the status frame.
  const ApiBytes cut = {0x7E, 0x00, static_cast<std::uint8_t>(2 + answer.size() + 1), 0x88, 0x01};
  ApiDecoder decoder{.mode = ApiMode::plain};
  // Three reads, as the bytes might come in. Nothing can be given out before the third, because
  // until then the cut frame is still short of its length.
  EXPECT_EQ(decode_all(decoder, cut), Frames{});
  EXPECT_EQ(decode_all(decoder, answer), Frames{});
  EXPECT_TRUE(api_mid_frame(decoder));
  // The answer's wire is 11 bytes, so the length is 14: 88 01, the answer, and the 7E of the
  // status frame. The 00 after that is taken as the checksum, where 74 would be right. The decoder
  // then goes back to just after the cut frame's start byte, finds the answer, and completes the
  // status frame with what is left of the input.
  EXPECT_EQ(decode_all(decoder, status), (Frames{id_answer, coordinator_started}));
  EXPECT_EQ(decoder.bad_checksums, 1U);
  // Only the five bytes of the cut header and its data are lost; those of the two frames found on
  // the second look must not be counted.
  EXPECT_EQ(decoder.passed_over, cut.size());
  EXPECT_FALSE(api_mid_frame(decoder));
}

// Whatever stage a frame stopped at, the frames among the bytes after its start are found;
// in AP=2 the stopped frame's bytes are all passed over.
TEST(ApiDecoder, AFrameWhoseBytesStopComingIsDroppedAndItsBytesLookedAtAgain) {
  // Each stray start makes the decoder read a length longer than what follows. A lone 7E takes the
  // answer's own 7E 00 as its length, 0x7E00; with 7E 00 before it, the length becomes 0x007E.
  const ApiBytes answer = api_frame(id_answer, ApiMode::plain);
  const struct {
    const char* name;
    ApiBytes stray;
  } cases[] = {{"a start byte", {0x7E}},
               {"and a length's high byte", {0x7E, 0x00}},
               {"and a length", {0x7E, 0x00, 0x40}},
               {"and data", {0x7E, 0x00, 0x40, 0x11}}};
  for (const auto& c : cases) {
    ApiDecoder decoder{.mode = ApiMode::plain};
    EXPECT_EQ(decode_all(decoder, joined({c.stray, answer})), Frames{}) << c.name;
    ASSERT_TRUE(api_mid_frame(decoder)) << c.name;
    // The decoder has no clock, so its caller says when a frame has stalled. This call gives no
    // frames itself: the next api_decode() does, and it must do so even with empty input.
    api_drop_stalled(decoder);
    EXPECT_EQ(decode_all(decoder, ApiBytes{}), Frames{id_answer}) << c.name;
    EXPECT_EQ(decoder.stalled, 1U) << c.name;
    EXPECT_FALSE(api_mid_frame(decoder)) << c.name;
  }
  // In AP=2 a start byte would have begun a new frame already, so there is nothing to find among
  // the held bytes and all four are passed over.
  ApiDecoder escaped{.mode = ApiMode::escaped};
  EXPECT_EQ(decode_all(escaped, ApiBytes{0x7E, 0x00, 0x40, 0x11}), Frames{});
  api_drop_stalled(escaped);
  EXPECT_EQ(decode_all(escaped, ApiBytes{}), Frames{});
  EXPECT_EQ(escaped.passed_over, 4U);
}

TEST(ApiDecoder, PlainModeTakesAStartByteInsideAFrameAsData) {
  // 7E 00 00 FF inside the data would be a good empty frame by itself. As the outer checksum
  // holds, the data is not searched and one frame comes out.
  const ApiBytes data = {0x88, 0x7E, 0x00, 0x00, 0xFF, 0x7E};
  EXPECT_EQ(decode_all(ApiMode::plain, api_frame(data, ApiMode::plain)), Frames{data});
}

TEST(ApiDecoder, LengthFfffWaitsForItsBytesUnlessRefused) {
  const ApiBytes huge = {0x7E, 0xFF, 0xFF};
  for (const ApiMode mode : both_modes) {
    const ApiBytes answer = api_frame(id_answer, mode);
    // As is: everything after the header belongs to the frame until 0xFFFF bytes came.
    ApiDecoder waiting{.mode = mode};
    const Frames frames = decode_all(waiting, joined({huge, answer}));
    if (mode == ApiMode::plain) {
      // 0xFFFF is a length the decoder accepts by default, so it waits with the answer held inside
      // the huge frame.
      EXPECT_EQ(frames, Frames{});
      EXPECT_TRUE(api_mid_frame(waiting));
    } else {
      // Here the answer's start byte ends the huge frame, so no limit is needed to get past it.
      EXPECT_EQ(frames, Frames{id_answer});
      EXPECT_EQ(waiting.cut_frames, 1U);
    }
    // With a limit, such a header is noise at once.
    ApiDecoder limited{.mode = mode, .max_length = 0x100};
    // The length is refused as soon as it is read, in both modes. Only the three header bytes are
    // passed over, and the answer right after them is not swallowed.
    EXPECT_EQ(decode_all(limited, joined({huge, answer})), Frames{id_answer});
    EXPECT_EQ(limited.too_long, 1U);
    EXPECT_EQ(limited.passed_over, huge.size());
  }
}

TEST(ApiDecoder, PlainModeRecoversOnceAHugeFrameHasPassed) {
  const ApiBytes answer = api_frame(id_answer, ApiMode::plain);
  // The zeros fill the frame up to exactly 0xFFFF bytes of data, and hold no start byte that could
  // open another frame on the second look.
  ApiBytes wire = joined({{0x7E, 0xFF, 0xFF}, answer, ApiBytes(0xFFFF - answer.size(), 0x00)});
  const ApiBytes swallowed(wire.begin() + 3, wire.end());
  // The right checksum with one bit flipped, so that it fails for certain whatever the data adds
  // up to.
  wire.push_back(static_cast<std::uint8_t>(api_checksum(swallowed) ^ 0x01));
  ApiDecoder decoder{.mode = ApiMode::plain};
  EXPECT_EQ(decode_all(decoder, wire), Frames{id_answer});
  EXPECT_EQ(decoder.bad_checksums, 1U);
  EXPECT_EQ(decoder.passed_over, wire.size() - answer.size());
  // What is looked at again is everything after the start byte: two bytes of length, the data and
  // the checksum. Checking the capacity shows that the buffer did not grow beyond that on the way.
  EXPECT_LE(decoder.again.capacity(), std::size_t{0xFFFF + 3});
}

// What a decoder may give for `input`: in AP=1 a frame exactly as api_frame() writes it; in
// AP=2 the start of the unescaped bytes after some start byte. Either way with its checksum.
bool came_whole(ApiMode mode, const ApiBytes& input, const ApiBytes& frame) {
  // Built here from the frame given, high byte of the length first, so that the decoder's result
  // is checked against the raw input and not against its own bookkeeping.
  const ApiBytes header = {static_cast<std::uint8_t>(frame.size() >> 8),
                           static_cast<std::uint8_t>(frame.size() & 0xFF)};
  const ApiBytes expected = joined({header, frame, {api_checksum(frame)}});
  if (mode == ApiMode::plain) {
    const ApiBytes wire = joined({{frame_start}, expected});
    return std::search(input.begin(), input.end(), wire.begin(), wire.end()) != input.end();
  }
  // The decoder does not say where its frame began, so each start byte in the input is tried.
  for (auto start = std::find(input.begin(), input.end(), frame_start); start != input.end();
       start = std::find(start + 1, input.end(), frame_start)) {
    ApiBytes unescaped;
    // Stops at the next start byte, as a frame in AP=2 cannot go on past one.
    for (auto at = start + 1; at != input.end() && *at != frame_start; ++at) {
      // An escape byte with nothing after it, or right before a start byte, has nothing to
      // unescape and is left out.
      if (*at == 0x7D && at + 1 != input.end() && at[1] != frame_start) {
        unescaped.push_back(static_cast<std::uint8_t>(*++at ^ 0x20));
      } else if (*at != 0x7D) {
        unescaped.push_back(*at);
      }
    }
    // More bytes may follow the checksum as noise, so the expected bytes need only be the
    // beginning.
    if (unescaped.size() >= expected.size() &&
        std::equal(expected.begin(), expected.end(), unescaped.begin()))
      return true;
  }
  return false;
}

TEST(ApiDecoder, RandomBytesNeverCrashOrGiveAFrameThatWasNotWhole) {
  // The fixed seed gives the same bytes in each run, so the round number in a failure message is
  // enough to repeat it.
  std::mt19937 random(1744);
  // Many start and escape bytes and zeros (short lengths), so that frames start often.
  const auto next_byte = [&random] {
    // Of 16 picks 2 give a start byte, 1 an escape byte and 3 a zero; the other 10 take a random
    // byte, which may be one of these too.
    const std::uint32_t pick = random() % 16;
    if (pick < 2) return frame_start;
    if (pick < 3) return std::uint8_t{0x7D};
    if (pick < 6) return std::uint8_t{0x00};
    return static_cast<std::uint8_t>(random());
  };
  const std::size_t limits[] = {frame_data_limit, 0x20, 0};
  std::size_t found = 0;
  for (int round = 0; round < 400; ++round) {
    const ApiMode mode = both_modes[round % 2];
    // Mode changes each round and the limit every second one, so six rounds go through all pairs
    // of the two. With a limit of 0 only empty frames can come.
    ApiDecoder decoder{.mode = mode, .max_length = limits[(round / 2) % 3]};
    ApiBytes input(1 + random() % 3000);
    for (std::uint8_t& byte : input)
      byte = next_byte();
    std::size_t frame_wire = 0;
    ApiBytes frame;
    for (std::size_t at = 0; at < input.size();) {
      // Pieces of 1 to 64 bytes, cut short at the end of the input, so frames are split at many
      // places.
      const std::size_t piece = std::min<std::size_t>(1 + random() % 64, input.size() - at);
      std::span<const std::uint8_t> read = std::span(input).subspan(at, piece);
      at += piece;
      while (api_decode(decoder, read, frame)) {
        ++found;
        ASSERT_LE(frame.size(), decoder.max_length);
        ASSERT_TRUE(came_whole(mode, input, frame)) << "round " << round;
        // A frame's bytes may be anything, but its summary must remain one line of printable
        // ASCII.
        const std::string summary = api_frame_summary(frame);
        ASSERT_TRUE(std::all_of(summary.begin(), summary.end(), [](char ch) {
          return ch >= 0x20 && ch <= 0x7e;
        })) << summary;
        // Right for AP=1 only, as escapes are not counted; the sum is used for that mode alone.
        frame_wire += frame.size() + 4;
      }
      // Memory must stay within the limit however long the noise goes on. `again` may hold three
      // bytes more, for the length and the checksum.
      ASSERT_LE(decoder.data.size(), decoder.max_length);
      ASSERT_LE(decoder.again.size(), decoder.max_length + 3);
    }
    // In AP=1 every byte is in a frame, passed over, or in the frame still in progress.
    if (mode == ApiMode::plain) {
      EXPECT_EQ(decoder.passed_over + frame_wire + decoder.frame_wire, input.size())
          << "round " << round;
    }
  }
  EXPECT_GT(found, 0U); // the loop did find frames, so it checked something
}

TEST(ApiFrame, NextFrameIdSkipsZero) {
  // Ids run from 1 to 0xFF and go round to 1. In the module's API, id 0 asks for no response, so a
  // command sent with it could not be matched to an answer.
  EXPECT_EQ(next_frame_id(0), 1);
  EXPECT_EQ(next_frame_id(1), 2);
  EXPECT_EQ(next_frame_id(0xFE), 0xFF);
  EXPECT_EQ(next_frame_id(0xFF), 1);
}

TEST(ApiResponse, ParsesTheFieldsOfAnAtCommandResponse) {
  AtResponse response;
  ASSERT_TRUE(api_parse_response(id_answer, response));
  EXPECT_EQ(response.frame_id, 1);
  EXPECT_EQ(response.command, "ID");
  EXPECT_EQ(response.status, at_status_ok);
  EXPECT_EQ(response.value, (ApiBytes{0x33, 0x32}));

  // Parsed into the same `response` on purpose: the value 33 32 from before must be gone, not left
  // beside the new status.
  ASSERT_TRUE(api_parse_response(ApiBytes{0x88, 0xFF, 'N', 'I', 0x03}, response));
  EXPECT_EQ(response.frame_id, 0xFF);
  EXPECT_EQ(response.status, at_status_invalid_parameter);
  EXPECT_TRUE(response.value.empty());

  // Refused are an answer that ends before its status byte, a frame of another type, and no bytes
  // at all.
  EXPECT_FALSE(api_parse_response(ApiBytes{0x88, 0x01, 'I', 'D'}, response));
  EXPECT_FALSE(api_parse_response(ApiBytes{0x8A, 0x06, 'I', 'D', 0x00}, response));
  EXPECT_FALSE(api_parse_response(ApiBytes{}, response));
}

TEST(ApiResponse, StatusNames) {
  EXPECT_STREQ(at_status_name(0), "OK");
  EXPECT_STREQ(at_status_name(1), "ERROR");
  EXPECT_STREQ(at_status_name(2), "invalid command");
  EXPECT_STREQ(at_status_name(3), "invalid parameter");
  EXPECT_STREQ(at_status_name(4), "transmission failed");
  EXPECT_STREQ(at_status_name(5), "unknown status");
}

TEST(ApiResponse, OneLineSummaryOfAnyFrame) {
  struct Case {
    ApiBytes frame;
    const char* summary;
  };
  // Values of KY and NK are replaced by a note, in either case of the letters, so keys do not show
  // up in what is printed. RSSI comes as a positive byte: 0x28 is 40, shown as -40 dBm. The byte
  // count takes in only what follows the options byte, so 00 'h' 'i' after the RSSI is 2 bytes.
  // Frames that end too early are named as cut short.
  const Case cases[] = {
      {{0x8A, 0x00}, "modem status: hardware reset"},
      {{0x8A, 0x01}, "modem status: watchdog reset"},
      {{0x8A, 0x02}, "modem status: associated"},
      {{0x8A, 0x03}, "modem status: disassociated"},
      {{0x8A, 0x06}, "modem status: coordinator started"},
      {{0x8A, 0x07}, "modem status 0x07"},
      {{0x8A}, "modem status, cut short"},
      {{0x88, 0x05, 'I', 'D', 0x00, 0x33, 0x32}, "AT response, frame id 5: ID OK 3332"},
      {{0x88, 0x05, 'I', 'D', 0x01}, "AT response, frame id 5: ID ERROR"},
      {{0x88, 0x05, 'N', 'I', 0x00, 'k', 0x01, '\n', 'x'}, "AT response, frame id 5: NI OK kx"},
      {{0x88, 0x05, 'K', 'Y', 0x00, 0x01}, "AT response, frame id 5: KY OK (value hidden)"},
      {{0x88, 0x05, 'n', 'k', 0x00, 0x01}, "AT response, frame id 5: nk OK (value hidden)"},
      {{0x88, 0x05, 0x01, 0xFF, 0x07}, "AT response, frame id 5: ?? status 0x07"},
      {{0x88, 0x05, 'I'}, "AT response, cut short"},
      {{0x88, 0x02, 'N',  'D',  0x00, 0x12, 0x34, 0x00, 0x13, 0xA2, 0x00,
        0x40, 0xA1, 0xB2, 0xC3, 0x28, 'h',  'a',  'l',  'l',  0x00},
       "AT response, frame id 2: ND OK 1234 13A200 40A1B2C3 28 hall"},
      {{0x81, 0x12, 0x34, 0x28, 0x00, 'h', 'i'}, "received data from 1234, RSSI -40 dBm, 2 bytes"},
      {{0x80, 0x00, 0x13, 0xA2, 0x00, 0x40, 0xA1, 0xB2, 0xC3, 0x28, 0x02, 0x7E},
       "received data from 0013A20040A1B2C3, RSSI -40 dBm, 1 byte"},
      {{0x81, 0x12, 0x34, 0x28}, "received data, cut short"},
      {{0x97, 0x01, 0x02}, "remote AT response, cut short"},
      {{0x97, 0x07, 0x00, 0x13, 0xA2, 0x00, 0x40, 0xB0, 0x00, 0x01, 0x00, 0x01, 'M', 'Y', 0x00,
        0x00, 0x01},
       "remote AT response, frame id 7 from 0013A20040B00001: MY OK 1"},
      {{0x97, 0x07, 0x00, 0x13, 0xA2, 0x00, 0x40, 0xB0, 0x00, 0x02, 0xFF, 0xFE, 'I', 'D', 0x04},
       "remote AT response, frame id 7 from 0013A20040B00002: ID transmission failed"},
      {{0x96, 0x01}, "frame type 0x96, 2 bytes"},
      {{}, "empty frame"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(api_frame_summary(c.frame), c.summary);
}

TEST(ApiValue, AsCommandModeShowsIt) {
  struct Case {
    const char* command;
    ApiBytes value;
    const char* text;
  };
  // Numbers lose their leading zeros but keep one digit, so 00 00 is "0", while an empty value
  // stays empty. The ten bytes for XX give 17 digits, more than a 64-bit integer holds. NI is
  // text: unprintable bytes are dropped, and a single space is kept.
  const Case cases[] = {
      {"ID", {0x33, 0x32}, "3332"},
      {"ID", {0x00, 0x00}, "0"},
      {"SH", {0x00, 0x13, 0xA2, 0x00}, "13A200"},
      {"SL", {0x0A}, "A"},
      {"MY", {0x00, 0x0F}, "F"},
      {"VR", {0x10, 0xEF}, "10EF"},
      {"DL", {}, ""},
      {"XX", {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}, "10203040506070809"},
      {"NI", text_bytes("kitchen"), "kitchen"},
      {"ni", {' '}, " "},
      {"NI", {'a', 0x00, 'b', 0x7F, 0xC3, '\r', 'c', 0x7E}, "abc~"},
      {"NI", {}, ""},
      {"ND", {}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(api_value_text(c.command, c.value), c.text) << c.command;
}

TEST(ApiValue, NodeDiscoveryRecords) {
  struct Case {
    ApiBytes value;
    bool parsed;
    NdRecord record;
  };
  // The fixed part of a record is 11 bytes: two of MY, four of SH, four of SL and one of signal
  // strength. The name follows.
  const ApiBytes head = {0x00, 0x01, 0x00, 0x13, 0xA2, 0x00, 0x40, 0xA1, 0xB2, 0xC3, 0x28};
  // The name ends at the first zero or at the end of the value, and bytes after the zero are
  // ignored. Eleven bytes make a record with an empty name; ten are refused.
  const Case cases[] = {
      {joined({head, text_bytes("kitchen"), {0x00}}),
       true,
       {"1", "13A200", "40A1B2C3", "28", "kitchen"}},
      {joined({head, text_bytes("no end")}), true, {"1", "13A200", "40A1B2C3", "28", "no end"}},
      {joined({head, {0x00}}), true, {"1", "13A200", "40A1B2C3", "28", ""}},
      {joined({head, {'a', 0x07, 'b', 0x00, 'c', 0xFE}}),
       true,
       {"1", "13A200", "40A1B2C3", "28", "ab"}},
      {ApiBytes(11, 0x00), true, {"0", "0", "0", "0", ""}},
      {ApiBytes(10, 0x00), false, {}},
  };
  for (const Case& c : cases) {
    NdRecord record;
    ASSERT_EQ(api_parse_nd(c.value, record), c.parsed) << testing::PrintToString(c.value);
    // For a refused value nothing is said about what is left in `record`.
    if (!c.parsed) continue;
    EXPECT_EQ(record.my, c.record.my);
    EXPECT_EQ(record.sh, c.record.sh);
    EXPECT_EQ(record.sl, c.record.sl);
    EXPECT_EQ(record.db, c.record.db);
    EXPECT_EQ(record.ni, c.record.ni);
  }
  EXPECT_EQ(nd_record_text({"1234", "13A200", "40A1B2C3", "28", "kitchen"}),
            "1234\n13A200\n40A1B2C3\n28\nkitchen\n");
}

TEST(ApiOrder, CommandAndParameterOfGoodOrders) {
  struct Case {
    const char* order;
    const char* command;
    ApiBytes parameter;
  };
  // Numbers are padded to the width of a command the catalog knows: 5 is 00 05 for ID and 7 is 00
  // 00 00 07 for BD. For an unknown command they take as few bytes as they need, so 0001 is a
  // single 01. Spaces between the letters and a text are dropped, those at its end kept. In atd05
  // the command is D0 and the value 5.
  const Case cases[] = {
      {"atni kitchen", "NI", text_bytes("kitchen")},
      {"ATNI  two words ", "NI", text_bytes("two words ")},
      {"aTnIx~y", "NI", text_bytes("x~y")},
      {"atnd hall", "ND", text_bytes("hall")},
      {"ATID1234", "ID", {0x12, 0x34}},
      {"atid 1234", "ID", {0x12, 0x34}},
      {"atid", "ID", {}},
      {"ATID   ", "ID", {}},
      {"atni", "NI", {}},
      {"atid5", "ID", {0x00, 0x05}},
      {"atid0000", "ID", {0x00, 0x00}},
      {"ATDLff", "DL", {0x00, 0x00, 0x00, 0xFF}},
      {"atbd7", "BD", {0x00, 0x00, 0x00, 0x07}},
      {"atch0c", "CH", {0x0C}},
      {"ATID12345", "ID", {0x01, 0x23, 0x45}}, // wider than ID: the module judges it
      {"atxx0001", "XX", {0x01}},
      {"atxx000", "XX", {0x00}},
      {"atxxABC", "XX", {0x0A, 0xBC}},
      {"atky1", "KY", joined({ApiBytes(15, 0x00), {0x01}})},
      {"atky0123456789abcdef0123456789ABCDEF",
       "KY",
       {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD,
        0xEF}},
      {"atd05", "D0", {0x05}},
      {"at%v", "%V", {}},
      {"atwr", "WR", {}},
      {"ATCN", "CN", {}},
  };
  for (const Case& c : cases) {
    const OrderText order = read_order(c.order);
    ASSERT_EQ(order.fault, OrderFault::none) << c.order;
    EXPECT_EQ(order.letters, c.command) << c.order;
    // Takes both steps a tool needs after read_order(), so the catalog's type for the letters
    // decides whether the parameter is read as hex digits or as text.
    EXPECT_EQ(parameter_bytes(make_request(order.letters, order.parameter)), c.parameter)
        << c.order;
  }
}

TEST(ApiOrder, RefusesWhatIsNotAnAtCommandOrHasABadParameter) {
  struct Case {
    const char* order;
    OrderFault fault;
  };
  // A space may stand between the letters and the parameter but not between AT and the letters.
  // Hex has no prefix, sign or inner space, and a text must be printable ASCII, so UTF-8 is
  // refused.
  const Case cases[] = {
      {"hello", OrderFault::not_at_command},      {"at", OrderFault::not_at_command},
      {"a", OrderFault::not_at_command},          {"", OrderFault::not_at_command},
      {"atn", OrderFault::not_at_command},        {"at id", OrderFault::not_at_command},
      {"at1d", OrderFault::not_at_command},       {"ati%", OrderFault::not_at_command},
      {"+++", OrderFault::not_at_command},        {"atidXYZ", OrderFault::bad_hex},
      {"atid XYZ", OrderFault::bad_hex},          {"ATID0x12", OrderFault::bad_hex},
      {"atid12 34", OrderFault::bad_hex},         {"atid-1", OrderFault::bad_hex},
      {"atid1234\r5", OrderFault::bad_hex},       {"atni kit\tchen", OrderFault::bad_text},
      {"atni caf\xC3\xA9", OrderFault::bad_text},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_order(c.order).fault, c.fault) << c.order;
  const std::string not_at = order_fault_text(OrderFault::not_at_command);
  const std::string bad_hex = order_fault_text(OrderFault::bad_hex);
  const std::string bad_text = order_fault_text(OrderFault::bad_text);
  EXPECT_NE(not_at, bad_hex);
  EXPECT_NE(bad_hex, bad_text);
  EXPECT_FALSE(not_at.empty());
}

TEST(ApiOrder, AnOrderAsAFrame) {
  const OrderText order = read_order("atni kitchen");
  ASSERT_EQ(order.fault, OrderFault::none);
  // Two bytes of type and frame id, two letters and seven of text make the length 0x0B. Nothing
  // here needs an escape, so the expected wire can be joined without any, though the mode is AP=2.
  const ApiBytes data = joined({{0x09, 0x03, 'N', 'I'}, text_bytes("kitchen")});
  EXPECT_EQ(api_at_command(frame_at_queued, 3, order.letters,
                           parameter_bytes(make_request(order.letters, order.parameter)),
                           ApiMode::escaped),
            joined({{0x7E, 0x00, 0x0B}, data, {api_checksum(data)}}));
}

} // namespace
