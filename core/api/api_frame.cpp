/*
 * Builds API frames for the wire and finds them again in a byte stream. Going out, command data
 * passes through the checksum and, in AP=2, the escaping. Coming in, api_decode() feeds take() one
 * byte at a time, and ApiDecoder carries the stage between calls. A failed frame goes through
 * drop_frame(), which in AP=1 queues its bytes in `again`, and api_decode() empties that queue
 * before it touches new input. Finished frame data can then be read as an AT response.
 */
#include "api/api_frame.h"

#include <cstdio>

namespace {

constexpr std::uint8_t escape = 0x7D;
constexpr std::uint8_t escape_xor = 0x20;

bool needs_escape(std::uint8_t byte) {
  return byte == frame_start || byte == escape || byte == 0x11 || byte == 0x13;
}

// In AP=2 a byte that needs escaping becomes two: 0x11 goes out as 0x7D 0x31. The decoder undoes
// it with the same XOR.
void put(ApiBytes& wire, std::uint8_t byte, ApiMode mode) {
  if (mode == ApiMode::escaped && needs_escape(byte)) {
    wire.push_back(escape);
    wire.push_back(static_cast<std::uint8_t>(byte ^ escape_xor));
  } else {
    wire.push_back(byte);
  }
}

// An AT command's frame data: `head` (its type, frame id and what else the type carries), the
// two letters of `command`, then `parameter`. Empty when `command` is not two characters.
ApiBytes command_data(ApiBytes head, std::string_view command,
                      std::span<const std::uint8_t> parameter) {
  if (command.size() != 2) return {};
  head.push_back(static_cast<std::uint8_t>(command[0]));
  head.push_back(static_cast<std::uint8_t>(command[1]));
  head.insert(head.end(), parameter.begin(), parameter.end());
  return head;
}

using Stage = ApiDecoder::Stage;

void start_frame(ApiDecoder& decoder) {
  decoder.stage = Stage::length_high;
  decoder.escaping = false;
  decoder.length = 0;
  // The start byte that led here is already counted.
  decoder.frame_wire = 1;
  decoder.data.clear();
}

void start_hunting(ApiDecoder& decoder) {
  decoder.stage = Stage::hunting;
  decoder.escaping = false;
  decoder.frame_wire = 0;
  decoder.data.clear();
}

// The frame in progress ends in no frame. In AP=2 its bytes cannot hold a start byte, so they
// are all passed over. In AP=1 only its start byte is known to be noise: the rest (with
// `last`, the byte that condemned it, if any) is looked at again before anything newer.
void drop_frame(ApiDecoder& decoder, const std::uint8_t* last) {
  if (decoder.mode == ApiMode::escaped) {
    decoder.passed_over += decoder.frame_wire;
  } else {
    // The other bytes are not counted yet: each is counted when it is looked at again, unless it
    // ends up in a good frame.
    ++decoder.passed_over;
    ApiBytes again;
    // The 3 covers the two length bytes and `last`.
    again.reserve(decoder.data.size() + 3 + decoder.again.size() - decoder.again_at);
    // The length bytes were never stored in `data`, so they are rebuilt from `length`.
    again.push_back(static_cast<std::uint8_t>(decoder.length >> 8));
    again.push_back(static_cast<std::uint8_t>(decoder.length & 0xFF));
    again.insert(again.end(), decoder.data.begin(), decoder.data.end());
    if (last != nullptr) again.push_back(*last);
    // Bytes of `again` not yet read came after the dropped frame on the wire, so they must follow
    // it here.
    again.insert(again.end(), decoder.again.begin() + static_cast<std::ptrdiff_t>(decoder.again_at),
                 decoder.again.end());
    decoder.again = std::move(again);
    decoder.again_at = 0;
  }
  start_hunting(decoder);
}

// One byte as it came on the wire; true when it completed a good frame, now in `frame`.
bool take(ApiDecoder& decoder, std::uint8_t byte, ApiBytes& frame) {
  if (decoder.stage == Stage::hunting) {
    if (byte == frame_start) {
      start_frame(decoder);
    } else {
      ++decoder.passed_over;
    }
    return false;
  }
  if (decoder.mode == ApiMode::escaped) {
    // Tested before `escaping`, so a raw start byte begins a new frame even straight after 0x7D.
    if (byte == frame_start) {
      ++decoder.cut_frames;
      decoder.passed_over += decoder.frame_wire;
      start_frame(decoder);
      return false;
    }
    // Counted before unescaping, so an escaped pair adds two; `passed_over` counts wire bytes.
    ++decoder.frame_wire;
    if (decoder.escaping) {
      decoder.escaping = false;
      byte = static_cast<std::uint8_t>(byte ^ escape_xor);
    } else if (byte == escape) {
      decoder.escaping = true;
      return false;
    }
  } else {
    ++decoder.frame_wire;
  }

  switch (decoder.stage) {
  case Stage::length_high:
    decoder.length = static_cast<std::size_t>(byte) << 8;
    decoder.stage = Stage::length_low;
    return false;
  case Stage::length_low:
    decoder.length |= byte;
    if (decoder.length > decoder.max_length) {
      ++decoder.too_long;
      drop_frame(decoder, nullptr);
    } else {
      // A zero length must skip the data stage, which stores a byte before it compares sizes and
      // so would never match 0.
      decoder.stage = decoder.length == 0 ? Stage::checksum : Stage::data;
    }
    return false;
  case Stage::data:
    decoder.data.push_back(byte);
    if (decoder.data.size() == decoder.length) decoder.stage = Stage::checksum;
    return false;
  case Stage::checksum:
    if (api_checksum(decoder.data) != byte) {
      ++decoder.bad_checksums;
      drop_frame(decoder, &byte);
      return false;
    }
    // The swap hands over the data without copying; whatever the caller had in `frame` lands in
    // `data` and is cleared by start_hunting().
    frame.swap(decoder.data);
    start_hunting(decoder);
    return true;
  case Stage::hunting: break;
  }
  return false;
}

// Bytes outside printable ASCII as '?', for the letters a module (or noise) sent.
} // namespace

// For example 08 01 4E 49 sums to 0xA0, so the checksum is 0x5F. Empty data gives 0xFF.
std::uint8_t api_checksum(std::span<const std::uint8_t> frame_data) {
  unsigned sum = 0;
  for (const std::uint8_t byte : frame_data)
    sum += byte;
  return static_cast<std::uint8_t>(0xFF - (sum & 0xFF));
}

ApiBytes api_frame(std::span<const std::uint8_t> frame_data, ApiMode mode) {
  ApiBytes wire;
  if (frame_data.size() > frame_data_limit) return wire;
  wire.reserve(frame_data.size() + 4);
  // Pushed directly, since put() would escape it in AP=2 and no decoder would see a frame start.
  wire.push_back(frame_start);
  put(wire, static_cast<std::uint8_t>(frame_data.size() >> 8), mode);
  put(wire, static_cast<std::uint8_t>(frame_data.size() & 0xFF), mode);
  for (const std::uint8_t byte : frame_data)
    put(wire, byte, mode);
  // The sum is taken over the data before escaping, and the checksum byte may itself need an
  // escape.
  put(wire, api_checksum(frame_data), mode);
  return wire;
}

ApiBytes api_at_command_data(std::uint8_t type, std::uint8_t frame_id, std::string_view command,
                             std::span<const std::uint8_t> parameter) {
  return command_data({type, frame_id}, command, parameter);
}

ApiBytes api_at_command(std::uint8_t type, std::uint8_t frame_id, std::string_view command,
                        std::span<const std::uint8_t> parameter, ApiMode mode) {
  ApiBytes data = api_at_command_data(type, frame_id, command, parameter);
  // Needed because api_frame() would turn empty data into a well-formed frame of length 0.
  if (data.empty()) return data;
  return api_frame(data, mode);
}

std::uint8_t next_frame_id(std::uint8_t previous) {
  // 255 is followed by 1, and a `previous` of 0 also gives 1.
  return previous == 0xFF ? 1 : static_cast<std::uint8_t>(previous + 1);
}

bool api_decode(ApiDecoder& decoder, std::span<const std::uint8_t>& input, ApiBytes& frame) {
  for (;;) {
    std::uint8_t byte = 0;
    if (decoder.again_at < decoder.again.size()) {
      // `again_at` moves on before take() runs, so a drop_frame() inside it keeps just the unread
      // bytes. Each drop in AP=1 gives up its start byte for good, so the loop ends.
      byte = decoder.again[decoder.again_at++];
    } else {
      decoder.again.clear();
      decoder.again_at = 0;
      // Checked after `again` is used up, so a call with no input still works through the queued
      // bytes. `frame` is untouched when this returns false.
      if (input.empty()) return false;
      byte = input.front();
      input = input.subspan(1);
    }
    if (take(decoder, byte, frame)) return true;
  }
}

bool api_mid_frame(const ApiDecoder& decoder) { return decoder.stage != Stage::hunting; }

void api_drop_stalled(ApiDecoder& decoder) {
  if (!api_mid_frame(decoder)) return;
  ++decoder.stalled;
  if (decoder.mode == ApiMode::plain && decoder.stage == Stage::length_low) {
    // Only the high byte of the length came: it alone is looked at again.
    ++decoder.passed_over;
    // drop_frame() would put back two length bytes, the low one never received. The byte goes in
    // at `again_at`, ahead of the bytes still unread.
    decoder.again.insert(decoder.again.begin() + static_cast<std::ptrdiff_t>(decoder.again_at),
                         static_cast<std::uint8_t>(decoder.length >> 8));
    start_hunting(decoder);
    return;
  }
  if (decoder.stage == Stage::length_high) {
    ++decoder.passed_over;
    start_hunting(decoder);
    return;
  }
  // No checksum byte condemned this frame, so there is no `last` to pass. In AP=1 both length
  // bytes have arrived by now, as drop_frame() requires.
  drop_frame(decoder, nullptr);
}

ApiBytes api_remote_command_data(std::uint8_t frame_id, const RemoteDestination& to,
                                 std::uint8_t options, std::string_view command,
                                 std::span<const std::uint8_t> parameter) {
  ApiBytes head = {frame_remote_command, frame_id};
  // Shifts of 56 down to 0 put out eight bytes, the highest first.
  for (int shift = 56; shift >= 0; shift -= 8)
    head.push_back(static_cast<std::uint8_t>(to.address64 >> shift));
  head.push_back(static_cast<std::uint8_t>(to.address16 >> 8));
  head.push_back(static_cast<std::uint8_t>(to.address16 & 0xFF));
  head.push_back(options);
  return command_data(std::move(head), command, parameter);
}

bool api_parse_response(std::span<const std::uint8_t> frame_data, AtResponse& response) {
  // Type, frame id, (a remote one's 64-bit and 16-bit source), two letters, status.
  if (frame_data.empty()) return false;
  const bool remote = frame_data[0] == frame_remote_response;
  if (!remote && frame_data[0] != frame_at_response) return false;
  // Where the command letters start: after type and id, and for a remote answer also 8 + 2 address
  // bytes.
  const std::size_t letters = remote ? 12 : 2;
  // Two letters and a status must follow, so the least is 5 bytes local and 15 remote. `response`
  // is not changed before this check passes.
  if (frame_data.size() < letters + 3) return false;
  response.frame_id = frame_data[1];
  response.remote = remote;
  // Cleared so that a local answer read into a reused `response` keeps no earlier source address.
  response.source64 = 0;
  response.source16 = 0;
  if (remote) {
    for (std::size_t i = 2; i < 10; ++i)
      response.source64 = response.source64 << 8 | frame_data[i];
    response.source16 = static_cast<std::uint16_t>(frame_data[10] << 8 | frame_data[11]);
  }
  response.command.assign(
      {static_cast<char>(frame_data[letters]), static_cast<char>(frame_data[letters + 1])});
  response.status = frame_data[letters + 2];
  // A frame of just the least size leaves `value` empty.
  response.value.assign(frame_data.begin() + static_cast<std::ptrdiff_t>(letters + 3),
                        frame_data.end());
  return true;
}

const char* at_status_name(std::uint8_t status) {
  switch (status) {
  case at_status_ok: return "OK";
  case at_status_error: return "ERROR";
  case at_status_invalid_command: return "invalid command";
  case at_status_invalid_parameter: return "invalid parameter";
  case at_status_transmission_failed: return "transmission failed";
  default: return "unknown status";
  }
}

// A caller must test for null before printing; 4 and 5 give it too, as does anything above 6.
const char* modem_status_name(std::uint8_t status) {
  switch (status) {
  case 0: return "hardware reset";
  case 1: return "watchdog reset";
  case 2: return "associated";
  case 3: return "disassociated";
  case 6: return "coordinator started";
  default: return nullptr;
  }
}
