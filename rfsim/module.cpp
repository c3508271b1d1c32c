#include "module.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace rfsim {

namespace {

using std::chrono::milliseconds;

// The three command-sequence characters must all arrive within this time.
constexpr milliseconds sequence_window{1000};
// Longest command line kept; the rest of a longer one is dropped (it answers ERROR).
constexpr std::size_t line_limit = 256;
constexpr std::size_t ni_limit = 20;

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& ch : result)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return result;
}

std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// Upper- or lower-case hex of at most eight digits, as the module takes its numbers.
std::optional<std::uint32_t> parse_hex(std::string_view text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char ch : text) {
    if (std::isxdigit(static_cast<unsigned char>(ch)) == 0) return std::nullopt;
    const int digit = std::isdigit(static_cast<unsigned char>(ch)) != 0
                          ? ch - '0'
                          : std::toupper(static_cast<unsigned char>(ch)) - 'A' + 10;
    value = value * 16 + static_cast<std::uint32_t>(digit);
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

} // namespace

int rate_of_bd(std::uint32_t bd) {
  constexpr int rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
  return bd < std::size(rates) ? rates[bd] : 0;
}

Module::Module(const Settings& settings)
    : settings_(settings),
      parameters_{
          {"ID", 0x3332, 0, 0xFFFF, true},
          {"MY", 0, 0, 0xFFFF, true},
          {"DL", 0, 0, 0xFFFFFFFF, true},
          {"DH", 0, 0, 0xFFFFFFFF, true},
          {"BD", static_cast<std::uint32_t>(settings.bd), 0, 7, true},
          {"SH", 0x13A200, 0, 0, false},
          {"SL", 0x4086D1E5, 0, 0, false},
          {"CH", 0xC, 0xB, 0x1A, true},
          {"EE", 0, 0, 1, true},
          {"PL", 4, 0, 4, true},
          {"GT", settings.gt_ms, 2, 0xCE4, true},
          {"CT", settings.ct, 2, 0xFFFF, true},
          {"CC", '+', 0, 0xFF, true},
      },
      factory_(parameters_), saved_(parameters_), ni_(settings.ni), saved_ni_(settings.ni),
      active_bd_(static_cast<std::uint32_t>(settings.bd)) {}

const Module::Parameter* Module::find(std::string_view command) const {
  const auto found = std::find_if(parameters_.begin(), parameters_.end(),
                                  [command](const Parameter& row) { return command == row.name; });
  return found == parameters_.end() ? nullptr : &*found;
}

Module::Parameter* Module::find(std::string_view command) {
  return const_cast<Parameter*>(std::as_const(*this).find(command));
}

std::uint32_t Module::get(std::string_view command) const { return find(command)->value; }

std::optional<std::string> Module::value(std::string_view command) const {
  const std::string name = upper(command);
  if (name == "NI") return ni_;
  if (const Parameter* parameter = find(name)) return hex(parameter->value);
  return std::nullopt;
}

void Module::advance(Time now) {
  const milliseconds guard{get("GT")};
  if (state_ == State::plus && now - first_plus_ > sequence_window) state_ = State::data;
  if (state_ == State::guard_after && now >= last_plus_ + guard) {
    const Time entry = last_plus_ + guard;
    state_ = State::command;
    send("OK", entry, 0);
    timeout_at_ = entry + milliseconds{100 * get("CT")};
  }
  if (state_ == State::command && now >= timeout_at_) {
    state_ = State::data;
    line_.clear();
  }
}

void Module::receive(std::string_view bytes, Time now, int host_rate) {
  advance(now);
  // At another speed the UART frames nothing the host meant: it sees garbage, never a '+'.
  const bool garbled = host_rate != line_rate();
  for (const char byte : bytes) {
    take(garbled ? '\xFF' : byte, now, host_rate);
    last_input_ = now;
  }
}

void Module::take(char byte, Time now, int host_rate) {
  const char cc = static_cast<char>(get("CC"));
  switch (state_) {
  case State::data:
    if (byte == cc && (!last_input_ || now - *last_input_ >= milliseconds{get("GT")})) {
      state_ = State::plus;
      plus_count_ = 1;
      first_plus_ = now;
    }
    break;
  case State::plus:
    if (byte == cc && now - first_plus_ <= sequence_window) {
      if (++plus_count_ == 3) {
        state_ = State::guard_after;
        last_plus_ = now;
      }
    } else {
      state_ = State::data;
    }
    break;
  case State::guard_after:
    // Any byte inside the second silence makes the sequence plain data.
    state_ = State::data;
    break;
  case State::command:
    if (byte == '\r') {
      const std::string line = std::move(line_);
      line_.clear();
      execute(line, now, host_rate);
    } else if (line_.empty() && !settings_.strict_lf && (byte == '\n' || byte == ' ')) {
      // The line feed after a CR belongs to no command; leading blanks neither.
    } else if (line_.size() < line_limit) {
      line_ += byte;
    }
    break;
  }
}

void Module::execute(const std::string& line, Time now, int host_rate) {
  // A module that has hung takes no more lines at all.
  if (settings_.answer_limit >= 0 && lines_answered_ >= settings_.answer_limit) return;
  ++lines_answered_;
  const Answer reply = answer(line);
  send(reply.text, now + settings_.answer_delay, host_rate);
  if (reply.valid) timeout_at_ = now + milliseconds{100 * get("CT")};
  if (leaving_) {
    // The OK to CN has gone out at the old speed; a new BD applies from here on.
    leaving_ = false;
    state_ = State::data;
    active_bd_ = get("BD");
  }
}

Module::Answer Module::answer(std::string_view line) {
  if (line.size() < 2 || upper(line.substr(0, 2)) != "AT") return error();
  if (line.size() == 2) return ok();
  if (line.size() < 4) return error();
  const std::string command = upper(line.substr(2, 2));
  const std::string_view parameter = line.substr(4);
  if (command == upper(settings_.error_command)) return error();

  if (command == "CN" || command == "WR" || command == "AC" || command == "RE") {
    if (!parameter.empty()) return error();
    if (command == "CN") leaving_ = true;
    if (command == "WR") {
      saved_ = parameters_;
      saved_ni_ = ni_;
    }
    if (command == "AC") active_bd_ = get("BD");
    if (command == "RE") {
      parameters_ = factory_;
      ni_ = settings_.ni;
    }
    return ok();
  }
  if (command == "KY") {
    // Write-only: a read never shows the key.
    if (!parameter.empty()) key_ = std::string(parameter);
    return ok();
  }
  if (command == "NI") {
    if (parameter.empty()) return {ni_, true};
    const std::string_view text = trim_leading_spaces(parameter);
    if (text.empty() || text.size() > ni_limit || !printable(text)) return error();
    ni_ = std::string(text);
    return ok();
  }
  return set_or_read(command, parameter);
}

Module::Answer Module::set_or_read(std::string_view command, std::string_view parameter) {
  Parameter* target = find(command);
  if (target == nullptr) return error();
  const std::string_view text = trim_leading_spaces(parameter);
  if (text.empty()) return {hex(target->value), true};
  if (!target->writable) return error();
  const std::optional<std::uint32_t> number = parse_hex(text);
  if (!number || *number < target->min || *number > target->max) return error();
  target->value = *number;
  return ok();
}

void Module::send(std::string text, Time at, int host_rate) {
  std::string bytes = settings_.reply_noise + std::move(text) + '\r';
  // A host at another speed receives garbage; make it bytes that are plainly not text.
  if (host_rate != 0 && host_rate != line_rate()) {
    for (char& byte : bytes)
      byte = static_cast<char>(static_cast<unsigned char>(byte) | 0x80U);
  }
  outbox_.emplace_back(at, std::move(bytes));
}

std::string Module::output(Time now) {
  advance(now);
  std::string due;
  while (!outbox_.empty() && outbox_.front().first <= now) {
    due += outbox_.front().second;
    outbox_.pop_front();
  }
  return due;
}

std::optional<Time> Module::next_event() const {
  std::optional<Time> next;
  const auto consider = [&next](Time at) {
    if (!next || at < *next) next = at;
  };
  if (!outbox_.empty()) consider(outbox_.front().first);
  if (state_ == State::guard_after) consider(last_plus_ + milliseconds{get("GT")});
  if (state_ == State::command) consider(timeout_at_);
  return next;
}

} // namespace rfsim
