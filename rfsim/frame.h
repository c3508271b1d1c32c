#pragma once
// The module's API frames: 0x7E, a two-byte length, the frame data, a checksum; in API mode 2
// the special bytes after the start byte are escaped. rfsim's own code: it shares none with
// the tools, whose frames the tests check against it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rfsim::api {

inline constexpr unsigned char start_byte = 0x7E;
inline constexpr unsigned char escape_byte = 0x7D;
/// Longer frame data than any AT command frame needs; a longer length is taken as line noise.
inline constexpr std::size_t max_frame_data = 256;

/// 0xFF minus the low byte of the sum of the frame data.
unsigned char checksum(std::string_view data);

/// The whole frame around `data` (at most 0xFFFF bytes); with `escaped`, as API mode 2 sends it.
std::string frame(std::string_view data, bool escaped);

/// Finds frames in the bytes that reach the module one at a time: bytes before a start byte
/// are passed over, and frames with a bad checksum or an impossible length are dropped.
class FrameReader {
public:
  /// Takes the next byte; the frame data when this byte ends a frame with a good checksum.
  std::optional<std::string> take(char byte, bool escaped);
  /// Forgets a frame begun, as when the module leaves API mode.
  void reset();
  /// Frames thrown away so far: bad checksums, lengths over max_frame_data, frames cut short
  /// by a new start byte in mode 2.
  std::size_t dropped() const { return dropped_; }

private:
  enum class Step { hunt, length_high, length_low, data, checksum };

  Step step_ = Step::hunt;
  bool unescape_next_ = false;
  std::size_t length_ = 0;
  std::string data_;
  std::size_t dropped_ = 0;
};

} // namespace rfsim::api
