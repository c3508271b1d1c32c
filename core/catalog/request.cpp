/*
 * Builds requests, renders answers as text, and converts remote addresses between text and Target.
 * The overloads that take a Request hand its letters and parameter to the catalog's functions, so
 * the rules stay in one place. read_address() and address_text() are inverses in value, though not
 * always in spelling.
 */
#include "catalog/request.h"

#include <charconv>
#include <cstdio>

Request make_request(std::string letters, std::string parameter, Effect when) {
  Request request;
  request.letters = std::move(letters);
  request.parameter = std::move(parameter);
  request.apply = when == Effect::at_once;
  return request;
}

AnswerShape answer_shape(const Request& request) {
  return answer_shape(request.letters, !request.parameter.empty());
}

std::vector<std::uint8_t> parameter_bytes(const Request& request) {
  return parameter_bytes(request.letters, request.parameter);
}

bool refused_by_module(const Answer& answer) {
  return answer.status == AnswerStatus::error || answer.status == AnswerStatus::invalid_command ||
         answer.status == AnswerStatus::invalid_parameter;
}

std::string answer_text(const Answer& answer) {
  if (refused_by_module(answer)) return "ERROR";
  if (answer.status != AnswerStatus::ok) return "";
  return answer.value.empty() ? "OK" : answer.value;
}

// The length alone picks the kind of address: 16 digits or 1 to 4, with 5 to 15 refused. `target`
// is written only on success, so a failed read leaves the caller's value as it was.
bool read_address(std::string_view text, Target& target) {
  const bool wide = text.size() == 16;
  if (!wide && (text.empty() || text.size() > 4)) return false;
  std::uint64_t value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
  // from_chars() stops quietly at the first character that is no hex digit, so "12G4" is caught by
  // `stop` falling short of the end.
  if (error != std::errc{} || stop != end || text.front() == '+' || text.front() == '-')
    return false;
  Target read;
  read.remote = true;
  if (wide) {
    if (value == 0xFFFF || value == 0xFFFFFFFFFFFFFFFF) return false;
    read.address64 = value;
  } else {
    // One comparison refuses both FFFE and FFFF, and what remains fits in 16 bits.
    if (value >= 0xFFFE) return false;
    read.by_my = true;
    read.address16 = static_cast<std::uint16_t>(value);
  }
  target = read;
  return true;
}

std::string address_text(const Target& target) {
  char text[24];
  if (target.by_my) {
    // Leading zeros are not kept: "0012" is read as 0x12 and shown as "12".
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(target.address16));
  } else {
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(target.address64));
  }
  return text;
}

bool same_target(const Target& a, const Target& b) {
  if (a.remote != b.remote) return false;
  if (!a.remote) return true;
  // Only the address in use is compared; a target given by MY never equals one given by its 64-bit
  // address.
  return a.by_my == b.by_my && (a.by_my ? a.address16 == b.address16 : a.address64 == b.address64);
}
