#pragma once
// The module's parameters: their values, ranges and widths, reads and sets as a line or a
// frame asks for them, and the saved copy that WR writes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rfsim {

struct Settings;

/// A command's status, as an API response carries it.
enum class Status : unsigned char { ok = 0, error = 1, invalid_command = 2, invalid_parameter = 3 };

/// What a read gives back: a number in the parameter's width in bytes, or text (NI).
struct Reading {
  bool is_text = false;
  std::string text;
  std::uint32_t number = 0;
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

class Parameters {
public:
  explicit Parameters(const Settings& settings);

  /// Reads or sets a parameter, or runs WR or RE. Other commands: invalid_command.
  Result perform(const Request& request);
  /// A numeric parameter's value; nullopt for an unknown name.
  std::optional<std::uint32_t> number(std::string_view name) const;
  /// The value of one the module acts on, found without a search: it is read for every byte.
  std::uint32_t operator[](Parameter which) const {
    return values_[static_cast<std::size_t>(which)].value;
  }
  /// A parameter as a read in command mode shows it: upper-case hex, NI as text.
  std::optional<std::string> shown(std::string_view name) const;
  const std::string& key() const { return key_; }

private:
  struct Row {
    const char* name;
    std::uint32_t value;
    std::uint32_t min;
    std::uint32_t max;
    int width; // bytes, in a frame
    bool writable;
  };

  const Row* find(std::string_view name) const;
  Result set_ni(const Request& request);
  Result set_or_read(const Request& request);

  std::vector<Row> values_; // in the order of enum Parameter
  std::vector<Row> factory_;
  std::vector<Row> saved_;
  std::string factory_ni_;
  std::string ni_;
  std::string saved_ni_;
  std::string key_;
};

/// Upper-case hex without leading zeros, as the module shows numbers.
std::string hex(std::uint32_t value);
/// `width` bytes of `value`, most significant first.
std::string big_endian(std::uint32_t value, int width);
/// ASCII upper case.
std::string upper(std::string_view text);

} // namespace rfsim
