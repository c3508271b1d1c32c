#pragma once
// What a tool asks of a module, and what the module gave back: typed, so that each protocol
// renders a request its own way and the transcript, the JSON and the exit status each render
// an answer theirs. Nothing is parsed back from text the tools made.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/order.h"

/// Which module a request goes to.
struct Target {
  bool remote = false;         ///< false: the module on the line
  bool by_my = false;          ///< a remote module reached by its 16-bit address
  std::uint64_t address64 = 0; ///< a remote module's SH and SL
  std::uint16_t address16 = 0; ///< its MY, when it is reached by that
};

/// Reads a remote module's address: its 64-bit address as 16 hex digits (SH then SL) or its
/// 16-bit MY as 1 to 4 hex digits. False for anything else, and for the broadcast addresses
/// and those that stand for "none" (0x000000000000FFFF, 0xFFFFFFFFFFFFFFFF, FFFF, FFFE).
bool read_address(std::string_view text, Target& target);
/// A remote module's address as messages and --json name it: 16 hex digits, or its MY in hex.
std::string address_text(const Target& target);
/// Whether two targets are the same module.
bool same_target(const Target& a, const Target& b);

/// One AT command to send.
struct Request {
  std::string letters;   ///< the command letters as the tool gives them ("id", "ID")
  std::string parameter; ///< what follows them, as given: hex digits, text or a key
  /// True: takes effect at once. False: waits for the others, applied together at the end (in
  /// command mode every change waits for atcn anyway).
  bool apply = true;
  Target target;
  /// The user's own line, sent as it is in command mode (rfsend); none: "at", the letters and
  /// the parameter. `letters`, `parameter` and `fault` are then what the module reads in it.
  std::optional<std::string> verbatim;
  OrderFault fault = OrderFault::none;
};

/// When a request takes effect.
enum class Effect {
  at_once,    ///< as soon as the module takes it
  at_the_end, ///< with the others, applied together when the session closes
};

/// A request of the module on the line for `letters` with `parameter` (none: a read or an
/// execute), taking effect `when` says.
Request make_request(std::string letters, std::string parameter = {},
                     Effect when = Effect::at_once);

/// The answer's shape of `request` in command mode.
AnswerShape answer_shape(const Request& request);
/// The request's parameter as it goes in a frame (parameter_bytes() of its letters and
/// parameter).
std::vector<std::uint8_t> parameter_bytes(const Request& request);

/// What became of a request.
enum class AnswerStatus {
  ok,
  error,               ///< ERROR
  invalid_command,     ///< API mode: the module does not know the command
  invalid_parameter,   ///< API mode: the module refused the value
  no_answer,           ///< none within the timeout
  transmission_failed, ///< a remote module could not be reached
  stopped,             ///< not sent, or its answer not awaited: a signal or a lost line came first
  refused,             ///< not sent: the protocol cannot carry it
  unknown,             ///< sent, its answer not awaited (fixed delays)
};

/// One node of a discovery, each field as command mode shows it.
struct NdRecord {
  std::string my; ///< 16-bit address, hex
  std::string sh; ///< serial number high, hex
  std::string sl; ///< serial number low, hex
  std::string db; ///< signal strength of the answer, -dBm, hex
  std::string ni; ///< node identifier, printable ASCII
};

struct Answer {
  AnswerStatus status = AnswerStatus::stopped;
  /// A read's value as command mode shows it; empty for a set or an execute that went well.
  std::string value;
  std::vector<NdRecord> nodes; ///< a discovery's records
};

/// Whether the module took the request: a value, or OK.
inline bool answered_ok(const Answer& answer) { return answer.status == AnswerStatus::ok; }
/// Whether the module itself said no: ERROR, an invalid command or parameter.
bool refused_by_module(const Answer& answer);
/// The answer as command mode shows it: the value, "OK" for a set or an execute, "ERROR" for
/// any refusal by the module; empty when there was none.
std::string answer_text(const Answer& answer);
