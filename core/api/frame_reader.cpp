#include "frame_reader.h"

#include <span>
#include <string>

#include "answers.h"
#include "frame_summary.h"
#include "transcript.h"

namespace {

// An AT response is a few bytes (ND's records some tens); a longer length is noise, and
// waiting for 64 KiB that may never come would hide the answer behind it.
constexpr std::size_t response_limit = 0x100;

void show_passed_over(FrameReader& reader) {
  const std::uint64_t more = reader.decoder.passed_over - reader.passed_over_shown;
  if (more == 0) return;
  reader.passed_over_shown = reader.decoder.passed_over;
  show("(passed over " + std::to_string(more) + (more == 1 ? " byte" : " bytes") +
       " outside a frame)\n");
}

} // namespace

FrameReader make_frame_reader(ApiMode mode) {
  FrameReader reader;
  reader.decoder.mode = mode;
  reader.decoder.max_length = response_limit;
  return reader;
}

void read_frame_byte(FrameReader& reader, char byte) {
  const auto value = static_cast<std::uint8_t>(byte);
  std::span<const std::uint8_t> input(&value, 1);
  ApiBytes frame;
  while (api_decode(reader.decoder, input, frame)) {
    show_passed_over(reader);
    if (!frame.empty() && frame[0] == frame_at_response) {
      post_frame(std::string(frame.begin(), frame.end()));
    } else {
      show(api_frame_summary_line(frame));
    }
  }
}

void finish_frames(FrameReader& reader) { show_passed_over(reader); }
