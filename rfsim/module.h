#pragma once
// The XBee module's AT command mode as a pure state machine: bytes and times in, bytes out.
// No I/O here; the pseudo-terminal loop (pty_module.h) feeds it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rfsim {

using Clock = std::chrono::steady_clock;
using Time = Clock::time_point;

/// How the module behaves; the defaults are a factory-fresh module.
struct Settings {
  int bd = 3;                  ///< interface speed, 0..7 (3: 9600 bit/s)
  std::uint32_t gt_ms = 0x3E8; ///< guard time, ms
  std::uint32_t ct = 0x64;     ///< command-mode timeout, 100 ms units
  std::string ni = " ";        ///< node identifier
  bool strict_lf = false;      ///< a line feed that starts a line makes it an ERROR
  std::string reply_noise;     ///< bytes sent before every reply (line noise, for tests)
  /// Time from a line's CR to its answer: a real module takes a few milliseconds.
  std::chrono::milliseconds answer_delay{2};
  std::string error_command; ///< a command (such as "MY") that always answers ERROR
  int answer_limit = -1;     ///< when not negative: lines answered before it falls silent
};

/// The line speed in bit/s of a BD value, 0 when it is out of range.
int rate_of_bd(std::uint32_t bd);

class Module {
public:
  explicit Module(const Settings& settings = {});

  /// Bytes that arrived at `now`, sent by a host whose line runs at `host_rate` bit/s.
  void receive(std::string_view bytes, Time now, int host_rate);
  /// Lets time pass up to `now` and returns what the module sends by then.
  std::string output(Time now);
  /// When the module next acts on its own (an answer, a guard time or timeout ending).
  std::optional<Time> next_event() const;

  bool in_command_mode() const { return state_ == State::command; }
  /// The rate its UART runs at: its BD, as last applied.
  int line_rate() const { return rate_of_bd(active_bd_); }
  /// A parameter as a read would answer it (without the CR); nullopt for unknown or KY.
  std::optional<std::string> value(std::string_view command) const;
  /// The key last written with KY (the module never shows it; tests do).
  const std::string& key() const { return key_; }

private:
  enum class State { data, plus, guard_after, command };
  struct Parameter {
    const char* name;
    std::uint32_t value;
    std::uint32_t min;
    std::uint32_t max;
    bool writable;
  };
  struct Answer {
    std::string text; // the reply without its CR
    bool valid;       // a valid command restarts the command-mode timeout
  };

  static Answer ok() { return {"OK", true}; }
  static Answer error() { return {"ERROR", false}; }

  void advance(Time now);
  void take(char byte, Time now, int host_rate);
  void execute(const std::string& line, Time now, int host_rate);
  Answer answer(std::string_view line);
  Answer set_or_read(std::string_view command, std::string_view parameter);
  Parameter* find(std::string_view command);
  const Parameter* find(std::string_view command) const;
  std::uint32_t get(std::string_view command) const;
  void send(std::string text, Time at, int host_rate);

  Settings settings_;
  std::vector<Parameter> parameters_;
  std::vector<Parameter> factory_;
  std::vector<Parameter> saved_;
  std::string ni_;
  std::string saved_ni_;
  std::string key_;
  std::uint32_t active_bd_;

  State state_ = State::data;
  std::optional<Time> last_input_;
  Time first_plus_{};
  Time last_plus_{};
  int plus_count_ = 0;
  Time timeout_at_{};
  std::string line_;
  bool leaving_ = false;
  int lines_answered_ = 0;
  std::deque<std::pair<Time, std::string>> outbox_;
};

} // namespace rfsim
