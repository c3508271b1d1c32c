/*
 * Builds and parses API frames. frame() writes the start byte raw and passes length, data and
 * checksum through put(), which escapes on request; FrameReader::take() undoes this byte by byte,
 * keeping its place in step_ between calls. Both compute the checksum over unescaped data.
 */
#include "rfsim/frame.h"

namespace rfsim::api {

namespace {

constexpr unsigned char xon = 0x11;
constexpr unsigned char xoff = 0x13;
constexpr unsigned char escape_mask = 0x20;

bool needs_escape(unsigned char byte) {
  return byte == start_byte || byte == escape_byte || byte == xon || byte == xoff;
}

void put(std::string& out, unsigned char byte, bool escaped) {
  if (escaped && needs_escape(byte)) {
    out += static_cast<char>(escape_byte);
    // 0x11 goes out as 0x7D 0x31; the same XOR in take() restores it.
    byte ^= escape_mask;
  }
  out += static_cast<char>(byte);
}

} // namespace

// Data 0x08 0x01 sums to 0x09 and gives 0xF6; empty data gives 0xFF.
unsigned char checksum(std::string_view data) {
  unsigned int sum = 0;
  for (const char byte : data)
    sum += static_cast<unsigned char>(byte);
  return static_cast<unsigned char>(0xFF - (sum & 0xFF));
}

std::string frame(std::string_view data, bool escaped) {
  std::string out(1, static_cast<char>(start_byte));
  // The length counts data before escaping, and its own bytes may need escaping: 17 bytes give a
  // low byte of 0x11.
  put(out, static_cast<unsigned char>(data.size() >> 8), escaped);
  put(out, static_cast<unsigned char>(data.size() & 0xFF), escaped);
  for (const char byte : data)
    put(out, static_cast<unsigned char>(byte), escaped);
  put(out, checksum(data), escaped);
  return out;
}

// dropped_ stays, being a running total.
void FrameReader::reset() {
  step_ = Step::hunt;
  unescape_next_ = false;
  data_.clear();
}

std::optional<std::string> FrameReader::take(char byte, bool escaped) {
  auto value = static_cast<unsigned char>(byte);
  if (escaped) {
    // In mode 2 a start byte is never data: it always begins a frame, cutting short one begun.
    if (value == start_byte) {
      if (step_ != Step::hunt) ++dropped_;
      reset();
      step_ = Step::length_high;
      return std::nullopt;
    }
    if (step_ == Step::hunt) return std::nullopt;
    if (value == escape_byte) {
      unescape_next_ = true;
      return std::nullopt;
    }
    if (unescape_next_) {
      value ^= escape_mask;
      unescape_next_ = false;
    }
  }
  switch (step_) {
  case Step::hunt:
    // Without escaping, a 0x7E inside a frame is ordinary content, so only this step looks for
    // one.
    if (value == start_byte) step_ = Step::length_high;
    return std::nullopt;
  case Step::length_high:
    length_ = std::size_t{value} << 8;
    step_ = Step::length_low;
    return std::nullopt;
  case Step::length_low:
    length_ |= value;
    if (length_ > max_frame_data) {
      ++dropped_;
      reset();
    } else {
      // An empty frame must skip the data step, which appends before it compares sizes and would
      // never match 0.
      step_ = length_ == 0 ? Step::checksum : Step::data;
    }
    return std::nullopt;
  case Step::data:
    data_ += static_cast<char>(value);
    if (data_.size() == length_) step_ = Step::checksum;
    return std::nullopt;
  case Step::checksum: {
    // Moved out first, because reset() clears data_.
    std::string data = std::move(data_);
    const bool good = checksum(data) == value;
    reset();
    if (!good) {
      ++dropped_;
      return std::nullopt;
    }
    return data;
  }
  }
  return std::nullopt;
}

} // namespace rfsim::api
