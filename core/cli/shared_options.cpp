/*
 * Builds the table of command-line options that tools have in common, pairing each row of names
 * and help text with a function that stores the value. Building it parses nothing: read_words
 * later calls a taker for each option it meets, in command-line order, so a repeated setting such
 * as --timeout ends with its last value. The takers write through references into the caller's
 * CommandLine and EndingRequests, which must therefore outlive the returned vector. A bad value is
 * reported through `error`, and read_command_line turns the first such error into a usage exit.
 */
#include "cli/shared_options.h"

#include <charconv>
#include <string>
#include <string_view>

#include "api/api_mode.h"
#include "catalog/hide_keys.h"
#include "catalog/reach.h"

namespace {

// The longest --timeout: ten minutes.
constexpr long longest_timeout_ms = 600'000;
// The module's GT: 0x2 to 0xCE4 ms.
constexpr long shortest_guard_time_ms = 2;
// 0xCE4 is 12*256 + 14*16 + 4 = 3300. The error messages and help texts below spell out the limits
// as plain digits, so a changed constant needs those changed too.
constexpr long longest_guard_time_ms = 3300;
// The longest --lock-wait: an hour.
constexpr long longest_lock_wait_s = 3600;

// An argument as messages repeat it: a key typed into the wrong place stays hidden.
std::string shown(std::string_view argument) { return hide_keys(argument); }

// A whole number from `least` to `most`, all of `text`: milliseconds, seconds or a count.
struct NumberRange {
  // Both ends are included.
  long least;
  long most;
};

// Refuses empty text, a leading blank or "+", and trailing characters such as "20ms", because
// from_chars must stop exactly at the end. A number too large for long fails as well. `value` is
// written before the range is checked: "0" for a timeout stores 0 and then returns false, so a
// caller must not go on with the value after a failure.
bool read_number(std::string_view text, NumberRange range, long& value) {
  const auto [rest, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  return failure == std::errc() && rest == text.data() + text.size() && value >= range.least &&
         value <= range.most;
}

void set_timeout(std::string_view text, RunOptions& options, std::string& error) {
  if (!read_number(text, {1, longest_timeout_ms}, options.answer_timeout_ms)) {
    error = "Invalid timeout " + shown(text) + " - give milliseconds from 1 to 600000\n";
  }
}

void set_guard_time(std::string_view text, RunOptions& options, std::string& error) {
  if (!read_number(text, {shortest_guard_time_ms, longest_guard_time_ms},
                   options.module_guard_time_ms)) {
    error = "Invalid guard time " + shown(text) + " - give milliseconds from 2 to 3300\n";
    return;
  }
  // Set only for an accepted value, so an explicit --guard-time 1000 is still marked as given
  // although it equals the default.
  options.guard_time_given = true;
}

void set_lock_wait(std::string_view text, RunOptions& options, std::string& error) {
  // Zero is a valid value here, unlike for the timeout and the guard time.
  if (!read_number(text, {0, longest_lock_wait_s}, options.lock_wait_s)) {
    error = "Invalid lock wait " + shown(text) + " - give seconds from 0 to 3600\n";
  }
}

// The most discoveries after the first: each takes the discovery time NT, 2.5 s by default.
constexpr long most_rediscoveries = 9;

void set_rediscover(std::string_view text, CommandLine& line, std::string& error) {
  // Parsed into a local, so line.rediscover changes only when the count is accepted; the range 0
  // to 9 also makes the narrowing to int lossless.
  long count = 0;
  if (!read_number(text, {0, most_rediscoveries}, count)) {
    error = "Invalid count of discoveries " + shown(text) + " - give 0 to 9 after --rediscover\n";
    return;
  }
  line.rediscover = static_cast<int>(count);
}

void set_flow(std::string_view text, RunOptions& options, std::string& error) {
  // The match is exact and in lower case; anything else, the empty text of "--flow=" included, is
  // an error and leaves the flow setting as it was.
  if (text == "rtscts") {
    options.flow = LineFlow::rtscts;
  } else if (text == "none") {
    options.flow = LineFlow::none;
  } else {
    error = "Invalid flow control '" + shown(text) + "' - give rtscts or none after --flow\n";
  }
}

// --api alone is AP=1; --api=escaped is AP=2. Both follow the answers: frames have no fixed
// pacing to keep.
void set_api_mode(const char* value, RunOptions& options, std::string& error) {
  // Null means --api stood alone. An optional value counts only after "=", so in "--api escaped"
  // the second word becomes an ordinary argument, while "--api=" passes an empty text and is
  // refused below.
  if (value == nullptr) {
    options.protocol = &api_mode_protocol;
  } else if (std::string_view(value) == "escaped") {
    options.protocol = &api_escaped_protocol;
  } else {
    error = "Invalid API mode '" + shown(value) + "' - give --api, or --api=escaped for AP=2\n";
    return;
  }
  options.wait_for_answers = true;
}

// Whether a tool takes --remote all, and its name for the message when it does not.
struct RemoteRule {
  const char* tool;
  RemoteAll all;
};

// --remote ADDR, --remote ni:NAME, or --remote all where the tool takes it: one MY for every
// node is no configuration.
void set_remote(const char* value, RemoteRule rule, CommandLine& line, std::string& error) {
  // `value` is not null here: the row says required, and read_words answers a missing value with
  // the row's `missing` text without calling the taker.
  const std::string_view text = value;
  // Tested before "all", so "ni:all" means one node whose name is "all".
  if (text.starts_with("ni:")) {
    // Resolved by a discovery once the line is open; only the name's form is checked here.
    line.remote_name = text.substr(3);
    // Clears any address that an earlier --remote left in the target. The `remote` flag set next
    // is what makes read_words switch a text protocol to API mode.
    line.options.target = {};
    line.options.target.remote = true;
    if (!node_name_fits(line.remote_name)) {
      error = "Invalid node name '" + shown(line.remote_name) +
              "' after --remote ni: - give the NI of one node, 1 to 20 printable characters\n";
    }
  } else if (text == "all" && rule.all == RemoteAll::taken) {
    // The target stays untouched; read_words checks this flag beside target.remote when it decides
    // on API mode.
    line.remote_all = true;
  } else if (text == "all") {
    // Caught before read_address, so the user learns that this tool takes one module instead of
    // being told the address is malformed.
    error = std::string(rule.tool) + " sets one module: give its address after --remote, not all\n";
  } else if (!read_address(text, line.options.target)) {
    error = "Invalid remote address '" + shown(text) +
            "' - give the module's 64-bit address as 16 hex digits (SH then SL, such as "
            "0013A20040B00001) or its MY as 1 to 4 hex digits, not a broadcast address\n";
  }
}

} // namespace

std::vector<Option> shared_options(const char* tool, RemoteAll remote_all, SharedRows rows,
                                   CommandLine& line, EndingRequests& ending) {
  // The takers capture this reference, which names line.options and not a local, so they stay
  // valid after the return as long as `line` stays in place.
  RunOptions& options = line.options;
  std::vector<Option> shared = {
      {{"help", 'h', OptionValue::none, nullptr, "print this help and exit", nullptr},
       [&ending](const char*, std::string&) { ending.help = true; }},
      {{"version", 'V', OptionValue::none, nullptr, "print the version and exit", nullptr},
       [&ending](const char*, std::string&) { ending.version = true; }},
      {{"wait", 'w', OptionValue::none, nullptr,
        "follow the module's answers instead of fixed delays", nullptr},
       [&options](const char*, std::string&) { options.wait_for_answers = true; }},
      {{"quiet", 'q', OptionValue::none, nullptr,
        "show no transcript: only the error lines, the hints and the summary", nullptr},
       [&options](const char*, std::string&) { options.verbosity = Verbosity::quiet; }},
      {{"timeout", 0, OptionValue::required, "MS",
        "the longest wait for an answer, 1-600000 (default 2000)",
        "Invalid timeout - give milliseconds from 1 to 600000 after --timeout\n"},
       [&options](const char* value, std::string& error) { set_timeout(value, options, error); }},
      {{"guard-time", 0, OptionValue::required, "MS",
        "the module's guard time GT, 2-3300 (default 1000): its OK to +++ comes no sooner",
        "Invalid guard time - give milliseconds from 2 to 3300 after --guard-time\n"},
       [&options](const char* value, std::string& error) {
         set_guard_time(value, options, error);
       }},
      {{"lock-wait", 0, OptionValue::required, "SECONDS",
        "wait up to SECONDS, 0-3600 (default 0), for another program to free the port",
        "Invalid lock wait - give seconds from 0 to 3600 after --lock-wait\n"},
       [&options](const char* value, std::string& error) { set_lock_wait(value, options, error); }},
      {{"json", 0, OptionValue::none, nullptr,
        "print the answers as JSON on stdout (implies --wait)", nullptr},
       [&options](const char*, std::string&) {
         // Both flags are set together, and no taker in this table clears wait_for_answers, so the
         // order of --json, --wait and --api does not matter.
         options.json_output = options.wait_for_answers = true;
       }},
      {{"api", 0, OptionValue::optional, "escaped",
        "talk to a module in API mode, AP=1 (=escaped: AP=2); implies --wait", nullptr},
       [&options](const char* value, std::string& error) { set_api_mode(value, options, error); }},
      {{"remote", 0, OptionValue::required, "ADDR",
        remote_all == RemoteAll::taken
            ? "send the requests over the air to the module ADDR: its 64-bit address as 16 hex "
              "digits (SH then SL), its MY as 1-4, or ni:NAME, the node a discovery finds by "
              "that NI; all: every node ND finds; implies --api"
            : "send the requests over the air to the module ADDR: its 64-bit address as 16 hex "
              "digits (SH then SL), its MY as 1-4, or ni:NAME, the node a discovery finds by "
              "that NI; implies --api",
        "Invalid remote address - give the module's 64-bit address as 16 hex digits, or its MY, "
        "after --remote\n"},
       [rule = RemoteRule{tool, remote_all}, &line](const char* value, std::string& error) {
         // The rule is captured by value because `tool` and `remote_all` are parameters that end
         // with this call; `line` belongs to the caller and is captured by reference.
         set_remote(value, rule, line, error);
       }},
      {{"list-ports", 'L', OptionValue::none, nullptr,
        "list the serial devices present and exit; opens none", nullptr},
       [&ending](const char*, std::string&) { ending.list_ports = true; }},
      {{"flow", 0, OptionValue::required, "KIND",
        "flow control on the line: rtscts (hardware, where the adapter wires CTS) or none "
        "(default)",
        "Invalid flow control - give rtscts or none after --flow\n"},
       [&options](const char* value, std::string& error) { set_flow(value, options, error); }},
  };
  // Without --remote all the row is left out altogether, so getopt_long rejects --rediscover as
  // unknown and the help page does not list it.
  if (remote_all == RemoteAll::taken) {
    shared.push_back(
        {{"rediscover", 0, OptionValue::required, "N",
          "with --remote all: at most N more discoveries, 0-9 (default 7), for a noisy "
          "channel; they stop once one finds no new node and none seems missed",
          "Invalid count of discoveries - give 0 to 9 after --rediscover\n"},
         [&line](const char* value, std::string& error) { set_rediscover(value, line, error); }});
  }
  // Removing a row takes the option out of parsing, help and the list of allowed options at once,
  // since all three walk this vector. This has to follow the push_back above, or --rediscover
  // would come back.
  if (rows == SharedRows::network) {
    // rfnet always follows the answers, in API mode, and runs its own discoveries.
    std::erase_if(shared, [](const Option& option) {
      // Rows are matched by long name, so renaming one of these options in the table means
      // renaming it here; a name that is absent, as "rediscover" may be, does no harm.
      const std::string_view name = option.row.long_name;
      return name == "wait" || name == "guard-time" || name == "remote" || name == "rediscover";
    });
  }
  // The order here is the order on the help page; read_command_line appends the tool's own options
  // after these.
  return shared;
}
