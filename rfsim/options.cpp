#include "options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string_view>

namespace rfsim {

const char* const usage_text =
    "Usage: rfsim [--bd MODE] [--gt MS] [--ct DS] [--ni TEXT] [--strict-lf] [--link PATH]\n"
    "             [--log FILE] [--answer-delay MS] [--error-on CMD] [--silent-after N]\n"
    "Plays an XBee module in AT command mode on a pseudo-terminal, prints the port's path,\n"
    "and answers the rftools (or any serial program) until interrupted.\n"
    "  --bd MODE     interface speed, 0..7 (1200..115200 bit/s); default 3, 9600 bit/s\n"
    "  --gt MS       guard time in ms, 2..3300; default 1000\n"
    "  --ct DS       command-mode timeout in tenths of a second, 2..65535; default 100\n"
    "  --ni TEXT     node identifier, up to 20 printable characters; default a space\n"
    "  --strict-lf   answer ERROR to a line that starts with a line feed\n"
    "  --link PATH   also make a symlink PATH to the port (removed at exit)\n"
    "  --log FILE    write each chunk received, with its time in seconds since the start\n"
    "  --answer-delay MS  time from a line's CR to its answer, 0..10000; default 2\n"
    "  --error-on CMD     answer ERROR to every line of the two-letter command CMD\n"
    "  --silent-after N   answer N lines, then fall silent, as a module that hangs\n"
    "  --help, --version\n";

namespace {

// An option that takes a number: its range, how an error names what it takes, and where the
// value goes.
struct NumberOption {
  const char* name;
  unsigned long min;
  unsigned long max;
  const char* takes; // "--bd takes <this>, not '...'"
  void (*apply)(Settings& settings, unsigned long value);
};

constexpr NumberOption number_options[] = {
    {"--bd", 0, 7, "a speed mode from 0 to 7",
     [](Settings& s, unsigned long v) { s.bd = static_cast<int>(v); }},
    {"--gt", 2, 0xCE4, "a guard time from 2 to 3300 ms",
     [](Settings& s, unsigned long v) { s.gt_ms = static_cast<std::uint32_t>(v); }},
    {"--ct", 2, 0xFFFF, "a timeout from 2 to 65535 tenths of a second",
     [](Settings& s, unsigned long v) { s.ct = static_cast<std::uint32_t>(v); }},
    {"--answer-delay", 0, 10000, "0 to 10000 ms",
     [](Settings& s, unsigned long v) { s.answer_delay = std::chrono::milliseconds(v); }},
    {"--silent-after", 0, 1000000, "a number of lines",
     [](Settings& s, unsigned long v) { s.answer_limit = static_cast<int>(v); }},
};

bool number(std::string_view text, unsigned long min, unsigned long max, unsigned long& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= min && value <= max;
}

bool valid_ni(std::string_view text) {
  return !text.empty() && text.size() <= 20 && text.front() != ' ' &&
         std::all_of(text.begin(), text.end(), [](char ch) { return ch >= 0x20 && ch <= 0x7e; });
}

bool valid_command(std::string_view text) {
  return text.size() == 2 && std::isalpha(static_cast<unsigned char>(text[0])) != 0 &&
         std::isalpha(static_cast<unsigned char>(text[1])) != 0;
}

const NumberOption* number_option(std::string_view name) {
  for (const NumberOption& option : number_options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

} // namespace

bool parse_options(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      options.help = true;
      continue;
    }
    if (option == "--version") {
      options.version = true;
      continue;
    }
    if (option == "--strict-lf") {
      options.settings.strict_lf = true;
      continue;
    }
    const NumberOption* numeric = number_option(option);
    const bool takes_value = numeric != nullptr || option == "--ni" || option == "--link" ||
                             option == "--log" || option == "--error-on";
    if (!takes_value) {
      error = "unknown option " + std::string(option) + " (see rfsim --help)";
      return false;
    }
    if (i + 1 == argc) {
      error = std::string(option) + " needs a value";
      return false;
    }
    const std::string_view value = argv[++i];
    if (numeric != nullptr) {
      unsigned long parsed = 0;
      if (!number(value, numeric->min, numeric->max, parsed)) {
        error =
            std::string(option) + " takes " + numeric->takes + ", not '" + std::string(value) + "'";
        return false;
      }
      numeric->apply(options.settings, parsed);
    } else if (option == "--ni") {
      if (!valid_ni(value)) {
        error = "--ni takes 1 to 20 printable characters, not starting with a space";
        return false;
      }
      options.settings.ni = std::string(value);
    } else if (option == "--error-on") {
      if (!valid_command(value)) {
        error =
            "--error-on takes a two-letter command such as MY, not '" + std::string(value) + "'";
        return false;
      }
      options.settings.error_command = std::string(value);
    } else if (option == "--link") {
      options.link = std::string(value);
    } else {
      options.log = std::string(value);
    }
  }
  return true;
}

} // namespace rfsim
