#pragma once
// API mode, the reader's side: the module's bytes become frames. The transcript never shows
// them raw: AT responses go to the writer, and every other frame or stray byte is shown as one
// summary line of the tool's own.

#include <cstdint>

#include "api_frame.h"

/// The reader's frame state for one run.
struct FrameReader {
  ApiDecoder decoder;
  std::uint64_t passed_over_shown = 0; ///< of decoder.passed_over, what the transcript has said
};

/// A reader for frames in `mode`.
FrameReader make_frame_reader(ApiMode mode);
/// Takes one byte that the module sent.
void read_frame_byte(FrameReader& reader, char byte);
/// At the end of the run: says what was passed over since the last frame.
void finish_frames(FrameReader& reader);
