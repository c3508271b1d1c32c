#pragma once
// AT commands in API mode: a user's order as command letters and parameter bytes, and
// parameter values as command mode shows them, so that both modes give the same text.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "api_frame.h"

/// Whether `command` (two letters, any case) takes and answers text: NI, and the NI text that
/// ND and DN take. Every other parameter is a hex number.
bool text_command(std::string_view command);

/// The width in bytes of a numeric parameter in a frame (ID 2, DL 4, KY 16, ...); 0 when it
/// is not known.
std::size_t parameter_width(std::string_view command);

/// An order as it goes in an AT command frame.
struct AtOrder {
  std::string command; ///< two characters, letters upper-cased
  ApiBytes parameter;  ///< empty for a read or an execute
};

enum class OrderFault { none, not_at_command, bad_hex, bad_text };

/// Parses a user's order: "at" in any case, two command characters (a letter or '%', then a
/// letter or a digit, as in "ATD0" or "AT%V"), then an optional parameter. Spaces before the
/// parameter are dropped, as the module does in command mode; a parameter of spaces only is
/// none. A text command keeps its parameter as text, printable ASCII only. Any other takes hex
/// digits, without "0x" as in command mode, as big-endian bytes: the parameter's
/// width where it is known and the value fits, else as few bytes as hold the value ("0" is one
/// byte). `order` is set only when it returns OrderFault::none.
OrderFault parse_order(std::string_view text, AtOrder& order);

/// Why parse_order() refused an order, as a phrase for the tool's own message.
const char* order_fault_text(OrderFault fault);

/// The AT command frame of `order` on the wire: api_at_command() with its letters and bytes.
ApiBytes api_order_frame(std::uint8_t type, std::uint8_t frame_id, const AtOrder& order,
                         ApiMode mode);

/// A parameter's value as command mode shows it: text commands as text with bytes outside
/// printable ASCII left out (the reader shows command-mode answers so); an ND record as the
/// lines of api_nd_text() without the last '\n'; others as upper-case hex without leading
/// zeros, "0" when every byte is 0, and "" for no bytes at all.
std::string api_value_text(std::string_view command, std::span<const std::uint8_t> value);

/// One node of an ND answer, each field as command mode shows it.
struct NdRecord {
  std::string my; ///< 16-bit address, hex
  std::string sh; ///< serial number high, hex
  std::string sl; ///< serial number low, hex
  std::string db; ///< signal strength of the answer, -dBm, hex
  std::string ni; ///< node identifier, printable ASCII
};

/// Reads the value of one ND response: MY 2 bytes, SH 4, SL 4, DB 1, NI ending with 0x00
/// (a missing 0x00 at the very end is forgiven). False when it is shorter than 11 bytes.
bool api_parse_nd(std::span<const std::uint8_t> value, NdRecord& record);

/// The record as command mode's lines: MY, SH, SL, DB and NI, each ending in '\n'.
std::string api_nd_text(const NdRecord& record);
