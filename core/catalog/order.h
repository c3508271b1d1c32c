#pragma once
// An AT command line as the module reads it: "at", two command characters, a parameter.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class OrderFault { none, not_at_command, bad_hex, bad_text };

/// A line read as the module reads it.
struct OrderText {
  std::string letters;   ///< the two command characters, upper-cased; empty when there are none
  std::string parameter; ///< after them, the spaces before it dropped
  OrderFault fault = OrderFault::none;
};

/// Reads a user's order: the blanks and line feeds the module passes over at the start, and
/// the CR LF at the end, left out; "at" in any case, two command characters (a letter or '%',
/// then a letter or a digit, as in "ATD0" or "AT%V"), then an optional parameter. A parameter
/// of a text command must be printable ASCII, of any other hex digits. `letters` is set for
/// any "at" and two characters, whatever the fault.
OrderText read_order(std::string_view text);

/// Command letters upper-cased, as the catalog and the module name them.
std::string command_letters(std::string_view letters);
/// Command letters lower-cased, as the tools send them in command mode and name them in the
/// transcript and the JSON.
std::string lower_letters(std::string_view letters);

/// Why read_order() found fault with an order, as a phrase for the tool's own message.
const char* order_fault_text(OrderFault fault);

/// A parameter as it goes in a frame: text as it is; hex digits as big-endian bytes, at least
/// the command's width and as few more as hold the value ("0" is one byte). Empty for none.
/// The parameter must be free of faults. Kept for the callers that have not moved to
/// parameter_bytes(const Request&) (request.h).
std::vector<std::uint8_t> parameter_bytes(std::string_view letters, std::string_view parameter);
