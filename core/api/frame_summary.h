#pragma once
// What a frame is, in one line of text, for a transcript that never shows raw bytes.

#include <cstdint>
#include <span>
#include <string>

/// One line of printable ASCII, without a line end, that says what a frame is, for a
/// transcript that passes over it: "modem status: coordinator started",
/// "AT response, frame id 5: ID OK 3332", "received data from 1234, RSSI -40 dBm, 5 bytes",
/// "frame type 0x97, 12 bytes". Key values (KY, NK) are never shown.
std::string api_frame_summary(std::span<const std::uint8_t> frame_data);
/// The summary as the transcript shows it: in parentheses, on a line of its own.
std::string api_frame_summary_line(std::span<const std::uint8_t> frame_data);
