#pragma once
// The module's parameters: the whole settable set of the 802.15.4 family with its defaults,
// ranges and widths, reads and sets as a line or a frame asks for them, the copy that WR saves
// and a software reset (FR) goes back to, and the factory values that RE restores.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rfsim {

struct Settings;

/// A command's status, as an API response carries it; 4 only for a remote command whose
/// transmission failed.
enum class Status : unsigned char {
  ok = 0,
  error = 1,
  invalid_command = 2,
  invalid_parameter = 3,
  transmission_failed = 4
};

/// What a read gives back: a number in the parameter's width in bytes, or text (NI).
struct Reading {
  bool is_text = false;
  std::string text;
  std::uint64_t number = 0;
  int width = 0;
};

struct Result {
  Status status = Status::ok;
  std::optional<Reading> reading;
};

/// A command, from a line or from a frame.
struct Request {
  std::string name;      ///< the two letters, upper case
  std::string parameter; ///< a line's text after the letters, or a frame's parameter bytes
  bool binary = false;   ///< from a frame: numbers are big-endian bytes, the key raw bytes
};

/// The parameters the module itself acts on, in the order of its table.
enum class Parameter : unsigned char {
  id,
  my,
  dl,
  dh,
  bd,
  sh,
  sl,
  ch,
  ee,
  pl,
  gt,
  ct,
  cc,
  nt,
  ap,
  ce,
  hv,
  vr
};

/// What tells one module from another: its serial number and the 16-bit address it starts with.
struct Identity {
  std::uint32_t sh = 0x13A200;
  std::uint32_t sl = 0x4086D1E5;
  std::uint16_t my = 0;
};

class Parameters {
public:
  /// A factory-fresh module with the speed, times, API mode and NI of `settings`.
  explicit Parameters(const Settings& settings, const Identity& identity = {});

  /// Reads or sets a parameter, or runs WR, RE or FR (which only brings back the saved values:
  /// the module does the rest of a reset). Other commands: invalid_command.
  Result perform(const Request& request);
  /// A numeric parameter's value; nullopt for an unknown name.
  std::optional<std::uint64_t> number(std::string_view name) const;
  /// The value of one the module acts on, found without a search: it is read for every byte.
  std::uint32_t operator[](Parameter which) const {
    return static_cast<std::uint32_t>(values_[static_cast<std::size_t>(which)].value);
  }
  /// A parameter as a read in command mode shows it: upper-case hex, NI as text.
  std::optional<std::string> shown(std::string_view name) const;
  const std::string& key() const { return key_; }

private:
  struct Row {
    const char* name;
    std::uint64_t value;
    std::uint64_t min;
    std::uint64_t max;
    int width; // bytes, in a frame
    bool writable;
  };

  const Row* find(std::string_view name) const;
  Result set_ni(const Request& request);
  Result set_or_read(const Request& request);
  Result set_key(const Request& request);

  std::vector<Row> values_; // in the order of enum Parameter
  std::vector<Row> factory_;
  std::vector<Row> saved_;
  std::string factory_ni_;
  std::string ni_;
  std::string saved_ni_;
  std::string key_;
  std::string saved_key_;
};

/// A read's value as a frame carries it: big-endian in the parameter's width, or the text;
/// empty when nothing was read.
std::string frame_value(const Result& result);
/// Upper-case hex without leading zeros, as the module shows numbers.
std::string hex(std::uint64_t value);
/// `width` bytes of `value`, most significant first.
std::string big_endian(std::uint64_t value, int width);
/// ASCII upper case.
std::string upper(std::string_view text);

} // namespace rfsim
