#include "rfsim/parameters.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "rfsim/module.h"

namespace rfsim {

namespace {

constexpr std::size_t ni_limit = 20;
constexpr std::size_t key_bytes = 16;

// Upper- or lower-case hex of at most `digits` digits, as the module takes its numbers in a line.
std::optional<std::uint64_t> parse_hex(std::string_view text, std::size_t digits) {
  if (text.empty() || text.size() > digits) return std::nullopt;
  std::uint64_t value = 0;
  for (const char ch : text) {
    if (std::isxdigit(static_cast<unsigned char>(ch)) == 0) return std::nullopt;
    const int digit = std::isdigit(static_cast<unsigned char>(ch)) != 0
                          ? ch - '0'
                          : std::toupper(static_cast<unsigned char>(ch)) - 'A' + 10;
    value = value * 16 + static_cast<std::uint64_t>(digit);
  }
  return value;
}

// Big-endian bytes, as a frame carries a number; leading zero bytes beyond the width are allowed.
std::optional<std::uint64_t> parse_bytes(std::string_view bytes) {
  std::uint64_t value = 0;
  for (const char byte : bytes) {
    if (value > 0xFFFFFFFFFFFFFF) return std::nullopt;
    value = (value << 8) | static_cast<unsigned char>(byte);
  }
  return value;
}

std::string_view trim_leading_spaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  return text;
}

bool printable(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char ch) { return ch >= 0x20 && ch <= 0x7e; });
}

Result status(Status value) { return {value, std::nullopt}; }

} // namespace

std::string hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
  return text;
}

std::string big_endian(std::uint64_t value, int width) {
  std::string bytes;
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
    bytes += static_cast<char>((value >> shift) & 0xFF);
  return bytes;
}

std::string frame_value(const Result& result) {
  if (!result.reading) return {};
  return result.reading->is_text ? result.reading->text
                                 : big_endian(result.reading->number, result.reading->width);
}

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& ch : result)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return result;
}

Parameters::Parameters(const Settings& settings, const Identity& identity)
    : values_{
          // The ones the module acts on, in the order of enum Parameter.
          {"ID", 0x3332, 0, 0xFFFF, 2, true},
          {"MY", identity.my, 0, 0xFFFF, 2, true},
          {"DL", 0, 0, 0xFFFFFFFF, 4, true},
          {"DH", 0, 0, 0xFFFFFFFF, 4, true},
          {"BD", static_cast<std::uint32_t>(settings.bd), 0, 7, 4, true},
          {"SH", identity.sh, 0, 0, 4, false},
          {"SL", identity.sl, 0, 0, 4, false},
          {"CH", 0xC, 0xB, 0x1A, 1, true},
          {"EE", 0, 0, 1, 1, true},
          {"PL", 4, 0, 4, 1, true},
          {"GT", settings.gt_ms, 2, 0xCE4, 2, true},
          {"CT", settings.ct, 2, 0xFFFF, 2, true},
          {"CC", '+', 0, 0xFF, 1, true},
          {"NT", 0x19, 0x1, 0xFC, 1, true},
          {"AP", static_cast<std::uint32_t>(settings.ap), 0, 2, 1, true},
          {"CE", 0, 0, 1, 1, true},
          // The hardware and firmware of an XBee 802.15.4 module, as host libraries check them.
          {"HV", 0x1744, 0, 0, 2, false},
          {"VR", 0x10EF, 0, 0, 2, false},
          // The rest of the family's settable set, kept and shown but not acted on.
          // Network: MAC mode, retries, random delay slots, discovery options, scan channels
          // and duration, association of end device and coordinator.
          {"MM", 0, 0, 3, 1, true},
          {"RR", 0, 0, 6, 1, true},
          {"RN", 0, 0, 3, 1, true},
          {"NO", 0, 0, 1, 1, true},
          {"SC", 0x1FFE, 0, 0xFFFF, 2, true},
          {"SD", 4, 0, 0xF, 1, true},
          {"A1", 0, 0, 0xF, 1, true},
          {"A2", 0, 0, 7, 1, true},
          // Radio: clear-channel threshold, -dBm.
          {"CA", 0x2C, 0x24, 0x50, 1, true},
          // Sleep: mode, time before sleep, period, disassociated period, options.
          {"SM", 0, 0, 6, 1, true},
          {"ST", 0x1388, 1, 0xFFFF, 2, true},
          {"SP", 0, 0, 0x68B0, 2, true},
          {"DP", 0x3E8, 1, 0x68B0, 2, true},
          {"SO", 0, 0, 6, 1, true},
          // Serial: parity, packetization timeout, pull-ups.
          {"NB", 0, 0, 4, 1, true},
          {"RO", 3, 0, 0xFF, 1, true},
          {"PR", 0xFF, 0, 0xFF, 1, true},
          // I/O: the pins' functions (D5 the associate LED, D7 CTS by default), I/O passing,
          // samples per packet, change detection, sample rate, the address whose I/O passes,
          // PWM outputs and their timeout, the RSSI PWM time.
          {"D0", 0, 0, 5, 1, true},
          {"D1", 0, 0, 5, 1, true},
          {"D2", 0, 0, 5, 1, true},
          {"D3", 0, 0, 5, 1, true},
          {"D4", 0, 0, 5, 1, true},
          {"D5", 1, 0, 5, 1, true},
          {"D6", 0, 0, 5, 1, true},
          {"D7", 1, 0, 7, 1, true},
          {"D8", 0, 0, 5, 1, true},
          {"IU", 1, 0, 1, 1, true},
          {"IT", 1, 1, 0xFF, 1, true},
          {"IC", 0, 0, 0xFF, 1, true},
          {"IR", 0, 0, 0xFFFF, 2, true},
          {"IA", 0xFFFFFFFFFFFFFFFF, 0, 0xFFFFFFFFFFFFFFFF, 8, true},
          {"P0", 1, 0, 2, 1, true},
          {"P1", 0, 0, 2, 1, true},
          {"PT", 0xFF, 0, 0xFF, 1, true},
          {"RP", 0x28, 0, 0xFF, 1, true},
          // Diagnostics: the last packet's signal strength (-dBm), the CCA and ACK failures.
          {"DB", 0x28, 0, 0, 1, false},
          {"EC", 0, 0, 0, 2, false},
          {"EA", 0, 0, 0, 2, false},
      },
      factory_(values_), saved_(values_), factory_ni_(settings.ni), ni_(settings.ni),
      saved_ni_(settings.ni) {}

const Parameters::Row* Parameters::find(std::string_view name) const {
  const auto found = std::find_if(values_.begin(), values_.end(),
                                  [name](const Row& row) { return name == row.name; });
  return found == values_.end() ? nullptr : &*found;
}

std::optional<std::uint64_t> Parameters::number(std::string_view name) const {
  const Row* parameter = find(upper(name));
  if (parameter == nullptr) return std::nullopt;
  return parameter->value;
}

std::optional<std::string> Parameters::shown(std::string_view name) const {
  const std::string upper_name = upper(name);
  if (upper_name == "NI") return ni_;
  if (const Row* parameter = find(upper_name)) return hex(parameter->value);
  return std::nullopt;
}

Result Parameters::perform(const Request& request) {
  if (request.name == "WR" || request.name == "RE" || request.name == "FR") {
    if (!request.parameter.empty()) return status(Status::invalid_parameter);
    if (request.name == "WR") {
      saved_ = values_;
      saved_ni_ = ni_;
      saved_key_ = key_;
    } else if (request.name == "RE") {
      values_ = factory_;
      ni_ = factory_ni_;
      key_.clear();
    } else {
      // A reset forgets what was never saved.
      values_ = saved_;
      ni_ = saved_ni_;
      key_ = saved_key_;
    }
    return status(Status::ok);
  }
  if (request.name == "KY") return set_key(request);
  if (request.name == "NI") return set_ni(request);
  return set_or_read(request);
}

Result Parameters::set_key(const Request& request) {
  // Write-only: a read never shows the key.
  if (request.parameter.empty()) return status(Status::ok);
  if (!request.binary) {
    key_ = request.parameter;
    return status(Status::ok);
  }
  if (request.parameter.size() > key_bytes) return status(Status::invalid_parameter);
  key_.clear();
  for (const char byte : request.parameter) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(byte));
    key_ += digits;
  }
  return status(Status::ok);
}

Result Parameters::set_ni(const Request& request) {
  if (request.parameter.empty()) {
    Reading reading;
    reading.is_text = true;
    reading.text = ni_;
    return {Status::ok, reading};
  }
  const std::string_view text =
      request.binary ? std::string_view(request.parameter) : trim_leading_spaces(request.parameter);
  // A line cannot start a value with a blank (the module passes over blanks); a frame carries
  // it as it is, and so sets back the factory NI, a blank.
  if (text.empty() || text.size() > ni_limit || !printable(text)) {
    return status(Status::invalid_parameter);
  }
  ni_ = std::string(text);
  return status(Status::ok);
}

Result Parameters::set_or_read(const Request& request) {
  const Row* found = find(request.name);
  if (found == nullptr) return status(Status::invalid_command);
  Row& target = values_[static_cast<std::size_t>(found - values_.data())];
  const std::string_view text =
      request.binary ? std::string_view(request.parameter) : trim_leading_spaces(request.parameter);
  if (text.empty()) return {Status::ok, Reading{false, {}, target.value, target.width}};
  if (!target.writable) return status(Status::error);
  // A line may carry leading zeros, up to eight digits for any width.
  const std::size_t digits = std::max<std::size_t>(8, 2 * static_cast<std::size_t>(target.width));
  const std::optional<std::uint64_t> given =
      request.binary ? parse_bytes(text) : parse_hex(text, digits);
  if (!given || *given < target.min || *given > target.max)
    return status(Status::invalid_parameter);
  target.value = *given;
  return status(Status::ok);
}

} // namespace rfsim
