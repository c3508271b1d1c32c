#include "api/frame_reader.h"

#include <algorithm>
#include <span>
#include <string>

#include "api/api_state.h"
#include "api/frame_summary.h"
#include "run/answers.h"
#include "run/run_state.h"

namespace {

void show_passed_over(Run& run) {
  FrameReader& reader = api_of(run).frames;
  const std::uint64_t more = reader.decoder.passed_over - reader.passed_over_shown;
  if (more == 0) return;
  reader.passed_over_shown = reader.decoder.passed_over;
  show_aside(run, "(passed over " + std::to_string(more) + (more == 1 ? " byte" : " bytes") +
                      " outside a frame)\n");
}

// Hands every frame the decoder completes from `input` to where it goes.
void decode(Run& run, std::span<const std::uint8_t> input) {
  ApiBytes frame;
  while (api_decode(api_of(run).frames.decoder, input, frame)) {
    ++api_of(run).frames_seen;
    show_passed_over(run);
    if (!frame.empty() && (frame[0] == frame_at_response || frame[0] == frame_remote_response)) {
      post_frame(run.answers, std::string(frame.begin(), frame.end()));
    } else {
      show_aside(run, api_frame_summary_line(frame));
    }
  }
}

// Room for a loaded machine to schedule the module's side (an emulator, an adapter's driver)
// and this run: a sender that was not scheduled for a while has not cut its frame short. A
// quarter of the answer timeout at most, so that a stray start byte is passed over in time
// for the answer behind it.
constexpr long least_scheduling_room_ms = 50;
constexpr long most_scheduling_room_ms = 250;
constexpr std::size_t quiet_bytes = 8;

} // namespace

long frame_quiet_ms(const Run& run) {
  if (!api_mid_frame(api_of(run).frames.decoder)) return -1;
  // At the slowest speed: speed mode auto changes the line's speed, and a frame begun at one
  // speed is no frame at the next.
  const long room = std::clamp(run.options.answer_timeout_ms / 4, least_scheduling_room_ms,
                               most_scheduling_room_ms);
  return line_time(quiet_bytes, B1200).count() + room;
}

void drop_stalled_frame(Run& run) {
  api_drop_stalled(api_of(run).frames.decoder);
  decode(run, {});
}

void read_frame_byte(Run& run, char byte) {
  // A frame begun before a flush of the input is gone with it.
  const unsigned flushes = run.writes.flushes;
  if (api_of(run).frames_flushes != flushes) {
    api_of(run).frames = make_frame_reader(api_of(run).frames.decoder.mode);
    api_of(run).frames_flushes = flushes;
  }
  const auto value = static_cast<std::uint8_t>(byte);
  decode(run, std::span<const std::uint8_t>(&value, 1));
}

void finish_frames(Run& run) { show_passed_over(run); }
