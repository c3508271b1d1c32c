#pragma once
// API mode frames: the bytes on the wire both ways, with no I/O. A frame is 0x7E, a two-byte
// length (high byte first), the frame data, and a checksum byte; AP=2 escapes four bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using ApiBytes = std::vector<std::uint8_t>;

/// AP=1 sends frames as they are; AP=2 escapes 0x7E, 0x7D, 0x11 and 0x13 after the start byte.
enum class ApiMode { plain = 1, escaped = 2 };

inline constexpr std::uint8_t frame_start = 0x7E;
inline constexpr std::size_t frame_data_limit = 0xFFFF; ///< the most a length field can say

/// Frame types (the first byte of the frame data) that the tools send or recognise.
inline constexpr std::uint8_t frame_at_command = 0x08;      ///< applied at once
inline constexpr std::uint8_t frame_at_queued = 0x09;       ///< waits for AC or a later 0x08
inline constexpr std::uint8_t frame_at_response = 0x88;     ///< the answer to either
inline constexpr std::uint8_t frame_remote_command = 0x17;  ///< to a remote module
inline constexpr std::uint8_t frame_remote_response = 0x97; ///< its answer
inline constexpr std::uint8_t frame_modem_status = 0x8A;
inline constexpr std::uint8_t frame_received_64 = 0x80; ///< data from a 64-bit source address
inline constexpr std::uint8_t frame_received_16 = 0x81; ///< data from a 16-bit source address

/// 0xFF minus the low byte of the sum of `frame_data`.
std::uint8_t api_checksum(std::span<const std::uint8_t> frame_data);

/// `frame_data` as it goes on the wire in `mode`. Empty when it is longer than
/// frame_data_limit (a frame on the wire is never empty).
ApiBytes api_frame(std::span<const std::uint8_t> frame_data, ApiMode mode);

/// The frame data of an AT command: `type` (frame_at_command or frame_at_queued), `frame_id`
/// (0 asks for no response), the two letters of `command` as given, then `parameter`. Empty
/// when `command` is not two characters.
ApiBytes api_at_command_data(std::uint8_t type, std::uint8_t frame_id, std::string_view command,
                             std::span<const std::uint8_t> parameter);

/// api_at_command_data() as it goes on the wire in `mode`; empty when that is empty or too
/// long for a frame.
ApiBytes api_at_command(std::uint8_t type, std::uint8_t frame_id, std::string_view command,
                        std::span<const std::uint8_t> parameter, ApiMode mode);

/// The frame id after `previous`: 1 to 255 in turn, never 0 (which asks for no response).
std::uint8_t next_frame_id(std::uint8_t previous);

/// The state of an incremental decoder, and what it has passed over. Start one with
/// `ApiDecoder decoder{.mode = ApiMode::escaped}` and read its counters; the fields from
/// `stage` on are its own.
///
/// Resynchronising: in AP=2 a 0x7E never appears inside a frame, so one that comes where the
/// frame should continue starts a new frame and the cut one is dropped (`cut_frames`). In AP=1
/// a 0x7E may be data, so the length decides; but when such a frame fails its checksum, the
/// decoder looks again at its bytes after the start byte, so that a frame swallowed by a cut
/// one is still found. Memory: one frame in progress and at most one frame's bytes to look at
/// again, each at most `max_length` + 3 bytes.
struct ApiDecoder {
  ApiMode mode = ApiMode::plain;
  /// Frames whose length field says more are refused at once, as noise: a tool that expects
  /// short answers need not wait for 64 KiB that may never come.
  std::size_t max_length = frame_data_limit;

  std::uint64_t passed_over = 0;   ///< bytes that ended in no frame (noise, dropped frames)
  std::uint64_t bad_checksums = 0; ///< frames dropped for their checksum
  std::uint64_t cut_frames = 0;    ///< AP=2: frames cut short by a new start byte
  std::uint64_t too_long = 0;      ///< frames refused for a length over `max_length`
  std::uint64_t stalled = 0;       ///< frames dropped because their bytes stopped coming

  enum class Stage { hunting, length_high, length_low, data, checksum } stage = Stage::hunting;
  bool escaping = false;        ///< AP=2: the last byte was 0x7D
  std::size_t length = 0;       ///< of the frame in progress
  std::uint64_t frame_wire = 0; ///< bytes of the frame in progress as they came, start included
  ApiBytes data{};              ///< its frame data so far
  ApiBytes again{};             ///< AP=1: bytes of a dropped frame, to be looked at again
  std::size_t again_at = 0;     ///< how many of `again` have been looked at
};

/// Takes bytes from the front of `input` (any split across reads will do) until a frame with a
/// good checksum is complete: then `frame` holds its frame data, `input` starts after it, and it
/// returns true. False once every byte has been taken with no frame complete; a partial frame
/// is kept for the next call. Call it again until it returns false.
bool api_decode(ApiDecoder& decoder, std::span<const std::uint8_t>& input, ApiBytes& frame);

/// Whether the decoder holds part of a frame (a module that went silent mid-frame).
bool api_mid_frame(const ApiDecoder& decoder);

/// The line fell quiet in the middle of a frame: its bytes stopped coming. The frame is dropped
/// and, in AP=1, its bytes after the start byte are looked at again by the next api_decode()
/// (call it with no input to find a frame among them): a stray start byte and length before a
/// frame must not swallow it.
void api_drop_stalled(ApiDecoder& decoder);

/// The 64-bit address field that says "reach the module by its 16-bit address instead".
inline constexpr std::uint64_t address64_unknown = 0xFFFFFFFFFFFFFFFF;
/// The 16-bit address field that says "reach the module by its 64-bit address".
inline constexpr std::uint16_t address16_unknown = 0xFFFE;
/// Remote command option: apply the change (and every one queued) at once.
inline constexpr std::uint8_t remote_apply = 0x02;

/// Where a remote AT command goes: a 64-bit address, or address64_unknown and a 16-bit one.
struct RemoteDestination {
  std::uint64_t address64;
  std::uint16_t address16;
};

/// The frame data of a remote AT command (0x17): `frame_id`, the destination's 64-bit and
/// 16-bit addresses, `options`, the two letters of `command`, then `parameter`. Empty when
/// `command` is not two characters.
ApiBytes api_remote_command_data(std::uint8_t frame_id, const RemoteDestination& to,
                                 std::uint8_t options, std::string_view command,
                                 std::span<const std::uint8_t> parameter);

/// An AT Command Response (0x88), or a remote one (0x97) with the source's addresses.
struct AtResponse {
  std::uint8_t frame_id = 0;
  std::string command; ///< the two command letters as the module sent them
  std::uint8_t status = 0;
  ApiBytes value; ///< empty for a set or an execute
  bool remote = false;
  std::uint64_t source64 = 0;
  std::uint16_t source16 = 0;
};

inline constexpr std::uint8_t at_status_ok = 0;
inline constexpr std::uint8_t at_status_error = 1;
inline constexpr std::uint8_t at_status_invalid_command = 2;
inline constexpr std::uint8_t at_status_invalid_parameter = 3;
inline constexpr std::uint8_t at_status_transmission_failed = 4; ///< remote: no response

/// Reads frame data as an AT Command Response, local or remote. False when it is another type
/// or too short.
bool api_parse_response(std::span<const std::uint8_t> frame_data, AtResponse& response);

/// "OK", "ERROR", "invalid command", "invalid parameter", "transmission failed", or "unknown
/// status".
const char* at_status_name(std::uint8_t status);

/// "hardware reset", "watchdog reset", "associated", "disassociated", "coordinator started",
/// or null for a status without a name.
const char* modem_status_name(std::uint8_t status);
