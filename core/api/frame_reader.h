#pragma once
// API mode, the incoming side: the module's bytes become frames. The transcript never shows
// them raw: AT responses go to the answer channel, and every other frame or stray byte is
// shown as one summary line of the tool's own.

#include <cstddef>
#include <cstdint>

#include "api/api_frame.h"

struct Run;

/// The frame state of one run.
struct FrameReader {
  ApiDecoder decoder;
  std::uint64_t passed_over_shown = 0; ///< of decoder.passed_over, what the transcript has said
};

/// An AT response is a few bytes (ND's records some tens); a longer length is noise, and
/// waiting for 64 KiB that may never come would hide the answer behind it.
inline constexpr std::size_t response_limit = 0x100;

/// A frame state for frames in `mode`.
inline FrameReader make_frame_reader(ApiMode mode) {
  FrameReader reader;
  reader.decoder.mode = mode;
  reader.decoder.max_length = response_limit;
  return reader;
}
/// Takes one byte that the module sent into the run's frames.
void read_frame_byte(Run& run, char byte);
/// At the end of the run: says what was passed over since the last frame.
void finish_frames(Run& run);
/// How long the line may be quiet in the middle of a frame before its bytes count as stopped:
/// some byte times at the slowest speed and room for a loaded machine; negative outside a frame.
long frame_quiet_ms(const Run& run);
/// The bytes of the frame under way stopped coming: drops it, and finds the frames among its
/// bytes.
void drop_stalled_frame(Run& run);
