#include "frame_reader.h"

#include <span>
#include <string>

#include "answers.h"
#include "frame_summary.h"
#include "run_state.h"

namespace {

void show_passed_over(Run& run) {
  FrameReader& reader = run.api.frames;
  const std::uint64_t more = reader.decoder.passed_over - reader.passed_over_shown;
  if (more == 0) return;
  reader.passed_over_shown = reader.decoder.passed_over;
  show(run.transcript, "(passed over " + std::to_string(more) + (more == 1 ? " byte" : " bytes") +
                           " outside a frame)\n");
}

} // namespace

void read_frame_byte(Run& run, char byte) {
  // A frame begun before a flush of the input is gone with it.
  const unsigned flushes = run.writes.flushes.load();
  if (run.api.frames_flushes != flushes) {
    run.api.frames = make_frame_reader(run.api.frames.decoder.mode);
    run.api.frames_flushes = flushes;
  }
  const auto value = static_cast<std::uint8_t>(byte);
  std::span<const std::uint8_t> input(&value, 1);
  ApiBytes frame;
  while (api_decode(run.api.frames.decoder, input, frame)) {
    show_passed_over(run);
    if (!frame.empty() && frame[0] == frame_at_response) {
      post_frame(run.answers, std::string(frame.begin(), frame.end()));
    } else {
      show(run.transcript, api_frame_summary_line(frame));
    }
  }
}

void finish_frames(Run& run) { show_passed_over(run); }
