/*
 * Describes a frame in one line, chosen by its first byte, the type. Responses, modem status and
 * received data each have their own wording, with a "cut short" form for a frame that lacks its
 * fixed fields; other types get their number and size. Bytes from the frame enter the text only as
 * hex, decimal, names or filtered characters, so they cannot break the line.
 */
#include "api/frame_summary.h"

#include <cstdio>

#include "api/api_frame.h"
#include "api/api_values.h"
#include "catalog/catalog.h"
#include "catalog/order.h"

namespace {

std::string printable_letters(const std::string& letters) {
  std::string shown = letters;
  // Bytes from 0x80 up become '?' whether char is signed (they are negative, so below 0x20) or
  // unsigned (above 0x7E).
  for (char& ch : shown)
    if (ch < 0x20 || ch > 0x7e) ch = '?';
  return shown;
}

std::string hex_byte(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

std::string hex_digits(std::uint64_t value, int digits) {
  char text[24];
  // The width is a minimum filled with zeros: 0x1234 with 16 digits gives 0000000000001234.
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

std::string byte_count(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string response_summary(std::span<const std::uint8_t> frame_data) {
  AtResponse response;
  const bool remote = frame_data[0] == frame_remote_response;
  if (!api_parse_response(frame_data, response)) {
    return remote ? "remote AT response, cut short" : "AT response, cut short";
  }
  const std::string command = printable_letters(response.command);
  std::string summary =
      remote ? "remote AT response, frame id " + std::to_string(response.frame_id) + " from " +
                   hex_digits(response.source64, 16) + ": " + command + " "
             : "AT response, frame id " + std::to_string(response.frame_id) + ": " + command + " ";
  if (response.status <= at_status_transmission_failed) {
    summary += at_status_name(response.status);
  } else {
    summary += "status " + hex_byte(response.status);
  }
  if (response.value.empty()) return summary;
  // This must come before the value is formatted below, or a key would reach the transcript.
  if (is_key_command(command)) return summary + " (value hidden)";
  NdRecord record;
  // A value too short for a record fails the parse and is shown as an ordinary value by the last
  // return.
  if (is_command_for(command_letters(command), CommandUse::discover) &&
      api_parse_nd(response.value, record)) {
    // A record is several lines in command mode; a summary is one.
    return summary + " " + record.my + ' ' + record.sh + ' ' + record.sl + ' ' + record.db + ' ' +
           record.ni;
  }
  return summary + " " + api_value_text(command, response.value);
}

std::string received_summary(std::span<const std::uint8_t> frame_data, std::size_t address) {
  // Type, source address, RSSI, options, then the data.
  if (frame_data.size() < 1 + address + 2) return "received data, cut short";
  std::string source;
  char digits[3];
  for (std::size_t i = 1; i <= address; ++i) {
    std::snprintf(digits, sizeof digits, "%02X", frame_data[i]);
    source += digits;
  }
  // The size check above keeps this subtraction from wrapping round: 10 bytes with a 2-byte
  // address leave 10 - 2 - 3 = 5 bytes of data.
  return "received data from " + source + ", RSSI -" + std::to_string(frame_data[1 + address]) +
         " dBm, " + byte_count(frame_data.size() - address - 3);
}

} // namespace

std::string api_frame_summary(std::span<const std::uint8_t> frame_data) {
  if (frame_data.empty()) return "empty frame";
  switch (frame_data[0]) {
  case frame_at_response:
  case frame_remote_response: return response_summary(frame_data);
  case frame_modem_status: {
    if (frame_data.size() < 2) return "modem status, cut short";
    if (const char* name = modem_status_name(frame_data[1]))
      return std::string("modem status: ") + name;
    return "modem status " + hex_byte(frame_data[1]);
  }
  case frame_received_64: return received_summary(frame_data, 8);
  case frame_received_16: return received_summary(frame_data, 2);
  default: break;
  }
  // The count includes the type byte, unlike the one for received data.
  return "frame type " + hex_byte(frame_data[0]) + ", " + byte_count(frame_data.size());
}

std::string api_frame_summary_line(std::span<const std::uint8_t> frame_data) {
  std::string line = "(";
  line += api_frame_summary(frame_data);
  line += ")\n";
  return line;
}
