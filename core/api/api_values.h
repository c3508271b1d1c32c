#pragma once
// Values in API mode's frames as command mode shows them, so that both modes give the same text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "catalog/request.h"

/// A parameter's value as command mode shows it: text commands as text with bytes outside
/// printable ASCII left out (command mode shows its answers so); others as upper-case
/// hex without leading zeros, "0" when every byte is 0, and "" for no bytes at all.
std::string api_value_text(std::string_view command, std::span<const std::uint8_t> value);

/// Reads the value of one ND response: MY 2 bytes, SH 4, SL 4, DB 1, NI ending with 0x00
/// (a missing 0x00 at the very end is forgiven). False when it is shorter than 11 bytes.
bool api_parse_nd(std::span<const std::uint8_t> value, NdRecord& record);

/// The record as command mode's lines: MY, SH, SL, DB and NI, each ending in '\n'.
std::string nd_record_text(const NdRecord& record);
