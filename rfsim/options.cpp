/*
 * Turns the command line into an Options value, or into one message that says what is wrong with
 * it. parse_options runs getopt_long over the table of long names and hands each option that
 * carries a value to take_value, which looks first in the table of number options and then in a
 * switch for the rest. The helpers check one value each and report by returning false, while the
 * message is made by their caller or put in a string it passes. Checks that involve two options
 * wait until the whole line is read, because options may stand in any order.
 */
#include "rfsim/options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "rfsim/nodes.h"

namespace rfsim {

// Adjacent literals join into one string here. The ranges in it are written out by hand and stand
// again in number_options, in the limits below and in the error messages, so a changed limit has
// to be changed in each of those places.
const char* const usage_text =
    "Usage: rfsim [OPTION]...\n"
    "Plays an XBee module on a pseudo-terminal, prints the port's path, and answers the\n"
    "rftools (or any serial program) until interrupted. Options may stand in any order;\n"
    "--opt=VALUE and --opt VALUE are the same.\n"
    "\n"
    "The module:\n"
    "  --bd MODE           interface speed, 0..7 (1200..115200 bit/s); default 3, 9600 bit/s\n"
    "  --gt MS             guard time in ms, 2..3300; default 1000\n"
    "  --ct DS             command-mode timeout in tenths of a second, 2..65535; default 100\n"
    "  --ni TEXT           node identifier, up to 20 printable characters; default a space\n"
    "  --ap MODE           API mode at start: 0 none (default), 1 frames, 2 frames with escapes\n"
    "  --strict-lf         answer ERROR to a line that starts with a line feed\n"
    "  --no-wire-time      bytes cross at once, not at 10 bit times each (a bare pty)\n"
    "Its surroundings:\n"
    "  --remote-data TEXT  outside command mode, pass TEXT (1..100 bytes) on to the host, as\n"
    "                      data from a remote radio\n"
    "  --every MS          how often, 1..600000 ms; default 1000\n"
    "  --nodes N           remote modules, 0..1000; default 0. Each answers ATND, remote AT\n"
    "                      commands (0x17) and TX requests while it is on the module's ID\n"
    "                      and CH; node K has MY K, SH 13A200, SL 40B00000 + K, NI NODEK\n"
    "  --radio-delay MS    time a node takes to answer over the air, 5..10000; default 30\n"
    "  --unreachable LIST  nodes (such as 2,5) that answer ATND but fail every later\n"
    "                      transmission, as nodes that moved out of range\n"
    "Nodes that fail as real ones do (each option may be given again, for more nodes;\n"
    "times count from rfsim's start; N is a node from 1 to --nodes):\n"
    "  --late-node N:MS    node N's answers to remote commands come MS (1..600000) ms\n"
    "                      after the radio delay, past a host's timeout\n"
    "  --twice-node LIST   nodes (such as 2,5) whose acknowledgement of a frame's first\n"
    "                      try is lost: the radio delivers it again, and a remote command\n"
    "                      is answered twice, with the same frame id\n"
    "  --moving-node N:MS:NAME=VALUE\n"
    "                      MS (0..86400000) ms after start node N takes NAME=VALUE, as\n"
    "                      a line atNAMEVALUE sets it, and applies it (ID=2001: off the\n"
    "                      local module's network from then on)\n"
    "  --away-node N:FROM:TO\n"
    "                      node N is out of range from FROM to TO ms (0..86400000): no\n"
    "                      discovery answer, every transmission to it fails (status 4\n"
    "                      after the retries)\n"
    "  --sleeping-node N:SP:ST\n"
    "                      node N is a cyclic sleeper (SM 4): asleep SP ms (10..268000,\n"
    "                      in tens; its SP), then awake ST ms (1..65535; its ST), over and\n"
    "                      over from start. Asleep it misses a discovery; its parent\n"
    "                      holds a frame for it until it wakes, for 2.5 x SP at most (the\n"
    "                      local module's SP, or the node's while that is 0), then fails\n"
    "                      it (status 4). SM, SP and ST act as set, remotely too\n"
    "  --radio-loss PCT    a noisy channel: PCT percent (0..100) of the frames on the air\n"
    "                      and of the discovery's answers lost, each try on its own before\n"
    "                      the radio's retries, and clear-channel checks failed; default 0\n"
    "  --seed N            seeds the random backoffs, discovery answer times and noise,\n"
    "                      0..4294967295; default 1: a run is repeatable\n"
    "  --receive-buffer BYTES\n"
    "                      the serial receive buffer, 0..65536 (0: no limit, as with a CTS\n"
    "                      the host obeys); default 202\n"
    "  --adapter-latency MS\n"
    "                      hand bytes to the host as a USB adapter's driver does: they wait\n"
    "                      until MS (0..255) after the first of them, or until 62 wait;\n"
    "                      default 0, a bare line\n"
    "The module's limits, which rfsim plays; the figures are the maker's manuals' unless\n"
    "marked (*), which are the 802.15.4 standard's or rfsim's own:\n"
    "  serial receive buffer 202 bytes, CTS off 17 bytes from full and on with 34 free; a\n"
    "  pty has no CTS, so rfsim drops and logs what a full buffer loses (--receive-buffer)\n"
    "  buffer toward the host about 200 bytes: an answer over the air that finds it full is\n"
    "  lost whole; a discovery's records wait\n"
    "  radio 250 kbit/s, one frame on the air at a time, at most 100 bytes of payload; each\n"
    "  frame waits a random backoff (*320 us slots, exponent from RN) and a clear-channel\n"
    "  check (busy: the exponent grows, and starts over after five), the first check to\n"
    "  find the channel clear taking it, and is retried up to 3 times (plus RR) before no\n"
    "  acknowledgement (status 1); five checks in a row that the noise fails are a\n"
    "  channel access failure (status 2); a frame takes\n"
    "  *32 us a byte with 29 bytes of its own, and *544 us for its acknowledgement\n"
    "  ND: each node answers at a random moment within NT (*within 90% of it)\n"
    "A faulty module:\n"
    "  --answer-delay MS   time from a line's CR to its answer, 0..10000; default 2\n"
    "  --error-on CMD      answer ERROR to every line of the two-letter command CMD\n"
    "  --silent-after N    answer N lines, then fall silent, as a module that hangs\n"
    "The program:\n"
    "  --link PATH         also make a symlink PATH to the port (removed at exit)\n"
    "  --log FILE          write each chunk received, with its time in seconds since the\n"
    "                      start, the data sent over the air and the node it reached,\n"
    "                      radio data lost to a full buffer toward the host, each frame\n"
    "                      lost (\"lost ...\") or dropped (\"dropped ...\") and why, CTS\n"
    "                      off and on, and when a program closes the port or rfsim ends\n"
    "                      a \"summary:\" of the bytes and time on the line each way and\n"
    "                      of the frames and airtime on the radio\n"
    "  --daemon            once the port (and link) exist, go on in the background: print\n"
    "                      the port's path, a blank and the pid of the rfsim that serves it\n"
    "                      (\"/dev/pts/3 4242\") on one line, and exit 0\n"
    "  -h, --help          this help\n"
    "  -V, --version       rfsim's version\n"
    "\n"
    "Exit status: 0 when ended by SIGINT or SIGTERM (with --daemon: once it serves in the\n"
    "background), 1 when the pseudo-terminal, link or log cannot be made (or, with --daemon,\n"
    "the background process), 2 for a bad option.\n"
    "Example: rfsim --link /tmp/module0 --nodes 3, then rfquery /tmp/module0 3\n";

namespace {

// Each option's code for getopt_long; the short ones are their own letters.
enum Code : int {
  // These two codes equal the letters in the short option string, so -h and --help give the same
  // code and need one branch in parse_options.
  help = 'h',
  version = 'V',
  // Codes without a short form start above the largest value of an unsigned char. They can then
  // not be mistaken for a letter, nor for the ':' and '?' that getopt_long returns for errors.
  bd = 256,
  gt,
  ct,
  answer_delay,
  silent_after,
  every,
  nodes,
  ap,
  ni,
  strict_lf,
  // Within this namespace the name hides the POSIX function link, as daemon below hides its
  // namesake; a call to either function from here would need a leading ::.
  link,
  log,
  error_on,
  no_wire_time,
  remote_data,
  radio_delay,
  unreachable,
  adapter_latency,
  daemon,
  seed,
  radio_loss,
  receive_buffer,
  late_node,
  twice_node,
  moving_node,
  away_node,
  sleeping_node,
};

// With a null third member, getopt_long returns the fourth, the option's code. The row of nulls
// marks the end for getopt_long, and the functions that walk this table have to skip it because
// its name is null. An option that takes a value also needs a row in number_options or a case in
// take_value; without one its value is accepted and dropped.
constexpr option long_options[] = {
    {"bd", required_argument, nullptr, bd},
    {"gt", required_argument, nullptr, gt},
    {"ct", required_argument, nullptr, ct},
    {"answer-delay", required_argument, nullptr, answer_delay},
    {"silent-after", required_argument, nullptr, silent_after},
    {"every", required_argument, nullptr, every},
    {"nodes", required_argument, nullptr, nodes},
    {"ap", required_argument, nullptr, ap},
    {"ni", required_argument, nullptr, ni},
    {"strict-lf", no_argument, nullptr, strict_lf},
    {"link", required_argument, nullptr, link},
    {"log", required_argument, nullptr, log},
    {"error-on", required_argument, nullptr, error_on},
    {"no-wire-time", no_argument, nullptr, no_wire_time},
    {"remote-data", required_argument, nullptr, remote_data},
    {"radio-delay", required_argument, nullptr, radio_delay},
    {"unreachable", required_argument, nullptr, unreachable},
    {"adapter-latency", required_argument, nullptr, adapter_latency},
    {"daemon", no_argument, nullptr, daemon},
    {"seed", required_argument, nullptr, seed},
    {"radio-loss", required_argument, nullptr, radio_loss},
    {"receive-buffer", required_argument, nullptr, receive_buffer},
    {"late-node", required_argument, nullptr, late_node},
    {"twice-node", required_argument, nullptr, twice_node},
    {"moving-node", required_argument, nullptr, moving_node},
    {"away-node", required_argument, nullptr, away_node},
    {"sleeping-node", required_argument, nullptr, sleeping_node},
    {"help", no_argument, nullptr, help},
    {"version", no_argument, nullptr, version},
    {nullptr, 0, nullptr, 0},
};

// An option that takes a number: its range, how an error names what it takes, and where the
// value goes.
struct NumberOption {
  // One of the codes above; take_value finds the row by it, so the order of the rows doesn't
  // matter.
  int code;
  unsigned long min;
  unsigned long max;
  const char* takes; // "--bd takes <this>, not '...'"
  // A plain function pointer suffices because the lambdas in the table capture nothing, and it
  // lets the table be constexpr. It is called only with a value already found to lie from min to
  // max.
  void (*apply)(Settings& settings, unsigned long value);
};

// The casts in these rows rely on the range beside them: each max fits the type cast to, so
// nothing is cut off. A wider range needs a look at its cast as well. 0xCE4 is the 3300 that the
// guard time's message names.
constexpr NumberOption number_options[] = {
    {bd, 0, 7, "a speed mode from 0 to 7",
     [](Settings& s, unsigned long v) { s.bd = static_cast<int>(v); }},
    {gt, 2, 0xCE4, "a guard time from 2 to 3300 ms",
     [](Settings& s, unsigned long v) { s.gt_ms = static_cast<std::uint32_t>(v); }},
    {ct, 2, 0xFFFF, "a timeout from 2 to 65535 tenths of a second",
     [](Settings& s, unsigned long v) { s.ct = static_cast<std::uint32_t>(v); }},
    {answer_delay, 0, 10000, "0 to 10000 ms",
     [](Settings& s, unsigned long v) { s.answer_delay = std::chrono::milliseconds(v); }},
    {silent_after, 0, 1000000, "a number of lines",
     [](Settings& s, unsigned long v) { s.answer_limit = static_cast<int>(v); }},
    {every, 1, 600000, "1 to 600000 ms",
     [](Settings& s, unsigned long v) { s.remote_every = std::chrono::milliseconds(v); }},
    {nodes, 0, max_nodes, "a number of nodes from 0 to 1000",
     [](Settings& s, unsigned long v) { s.nodes = static_cast<int>(v); }},
    {ap, 0, 2, "an API mode from 0 to 2",
     [](Settings& s, unsigned long v) { s.ap = static_cast<int>(v); }},
    {radio_delay, 5, 10000, "5 to 10000 ms",
     [](Settings& s, unsigned long v) { s.radio_delay = std::chrono::milliseconds(v); }},
    {adapter_latency, 0, 255, "a latency timer from 0 to 255 ms",
     [](Settings& s, unsigned long v) { s.adapter_latency = std::chrono::milliseconds(v); }},
    {seed, 0, 0xFFFFFFFF, "a number from 0 to 4294967295",
     [](Settings& s, unsigned long v) { s.seed = v; }},
    {radio_loss, 0, 100, "a share of frames lost from 0 to 100 (percent)",
     [](Settings& s, unsigned long v) { s.radio_loss_percent = static_cast<int>(v); }},
    {receive_buffer, 0, 65536, "a buffer size from 0 to 65536 bytes (0: no limit)",
     [](Settings& s, unsigned long v) { s.receive_buffer = v; }},
};

// Counted in bytes, not characters, so text in UTF-8 may reach it with fewer than 100 characters.
constexpr std::size_t remote_data_limit = 100;

// Reads a whole decimal number. from_chars skips no blanks and takes no sign for an unsigned type,
// so " 5", "+5" and "-5" fail, as does an empty text. A number too large for the type comes back
// as an error instead of wrapping round. `value` may have been written even when the answer is
// false, as with 9 for a range of 0 to 7, so callers must use it only after true.
bool number(std::string_view text, unsigned long min, unsigned long max, unsigned long& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The comparison with the end of the text refuses trailing characters: "30ms" parses as 30 but
  // stops before the "m".
  return error == std::errc() && end == text.data() + text.size() && value >= min && value <= max;
}

// Inner spaces pass, a leading one doesn't. Bytes above 0x7e fail whether char is signed or not:
// as negative values they are below 0x20, as positive ones above the upper bound.
bool valid_ni(std::string_view text) {
  return !text.empty() && text.size() <= 20 && text.front() != ' ' &&
         std::all_of(text.begin(), text.end(), [](char ch) { return ch >= 0x20 && ch <= 0x7e; });
}

// Node numbers separated by commas, such as "2,5".
bool node_list(std::string_view text, std::vector<int>& list) {
  // The caller's list is replaced, not added to. After a failure it holds the numbers read before
  // the bad one.
  list.clear();
  for (;;) {
    const std::size_t comma = text.find(',');
    unsigned long index = 0;
    // With no comma left, substr(0, npos) is the rest of the text, so the last number takes the
    // same path as the others. An empty piece, as in "2,,5" or "2,", is no number and fails the
    // whole list.
    if (!number(text.substr(0, comma), 1, max_nodes, index)) return false;
    list.push_back(static_cast<int>(index));
    // For "2,5" the first pass stores 2 and leaves "5"; the second finds no comma, stores 5 and
    // ends here. Repeated numbers are kept as given.
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

// Splits "a:b:c" at its first `count` - 1 colons; false when there are fewer.
bool fields(std::string_view text, std::size_t count, std::vector<std::string_view>& parts) {
  // The parts are views into the caller's text and hold only as long as it does; anything kept
  // longer has to be copied.
  parts.clear();
  // Stops one short of `count`, since the last part is whatever remains.
  while (parts.size() + 1 < count) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    parts.push_back(text.substr(0, colon));
    text.remove_prefix(colon + 1);
  }
  // Later colons stay in this part: "2:500:NI=A:B" split in three gives "2", "500" and "NI=A:B". A
  // value that may hold a colon therefore has to come last, and a surplus field after a number is
  // caught when number() meets the colon.
  parts.push_back(text);
  return true;
}

constexpr unsigned long longest_ms = 86400000; // a day
constexpr unsigned long late_limit = 600000;
constexpr unsigned long sp_unit_ms = 10;
// 0x68B0 is 26800 units of 10 ms, which makes the 268000 ms of the help text.
constexpr unsigned long sp_limit_ms = 0x68B0 * sp_unit_ms;
constexpr unsigned long st_limit_ms = 0xFFFF;

// Reads N:MS, so "2:5000" makes node 2 late by 5000 ms. `late` is written only once both parts are
// good. The node is checked against max_nodes alone, as --nodes may still follow on the line;
// parse_options compares the two at the end.
bool late_node_value(std::string_view text, LateNode& late) {
  std::vector<std::string_view> parts;
  unsigned long index = 0;
  unsigned long by = 0;
  // The order of the terms matters: parts[0] and parts[1] exist only when fields() has returned
  // true.
  if (!fields(text, 2, parts) || !number(parts[0], 1, max_nodes, index) ||
      !number(parts[1], 1, late_limit, by))
    return false;
  late = {static_cast<int>(index), std::chrono::milliseconds(by)};
  return true;
}

// Reads N:FROM:TO. FROM must lie before TO, which rules out empty spells: away_at counts FROM as
// away and TO as back in range, so equal times would never match.
bool away_node_value(std::string_view text, AwaySpell& spell) {
  std::vector<std::string_view> parts;
  unsigned long index = 0;
  unsigned long from = 0;
  unsigned long to = 0;
  if (!fields(text, 3, parts) || !number(parts[0], 1, max_nodes, index) ||
      !number(parts[1], 0, longest_ms, from) || !number(parts[2], 0, longest_ms, to) || from >= to)
    return false;
  spell = {static_cast<int>(index), std::chrono::milliseconds(from), std::chrono::milliseconds(to)};
  return true;
}

// Reads N:SP:ST with both times in ms, but stores SP in the 10 ms units that SleepingNode uses.
// "3:2000:500" becomes node 3 with sp 200 and st 500.
bool sleeping_node_value(std::string_view text, SleepingNode& sleeper) {
  std::vector<std::string_view> parts;
  unsigned long index = 0;
  unsigned long asleep = 0;
  unsigned long awake = 0;
  // The test for a multiple of ten keeps the division below exact; 2005 ms is refused, not rounded
  // to 2000.
  if (!fields(text, 3, parts) || !number(parts[0], 1, max_nodes, index) ||
      !number(parts[1], sp_unit_ms, sp_limit_ms, asleep) || asleep % sp_unit_ms != 0 ||
      !number(parts[2], 1, st_limit_ms, awake))
    return false;
  sleeper = {static_cast<int>(index), static_cast<std::uint32_t>(asleep / sp_unit_ms),
             static_cast<std::uint32_t>(awake)};
  return true;
}

// NAME=VALUE must be a parameter a read shows and a value a line may set it to: a factory
// module is asked.
bool moving_node_value(std::string_view text, NodeMove& move, std::string& problem) {
  // Failures up to the missing '=' leave `problem` empty, and the caller then explains the whole
  // form N:MS:NAME=VALUE. Only a refused name or value sets it, as the form was right by then.
  std::vector<std::string_view> parts;
  unsigned long index = 0;
  unsigned long at = 0;
  if (!fields(text, 3, parts) || !number(parts[0], 1, max_nodes, index) ||
      !number(parts[1], 0, longest_ms, at))
    return false;
  // The first '=' divides the two, so a value may hold more of them.
  const std::size_t equals = parts[2].find('=');
  if (equals == std::string_view::npos) return false;
  // The name is put in capitals before it is looked up and stored; the value is stored as typed.
  // Both are copies, because the move outlives the views in `parts`.
  const std::string name = upper(parts[2].substr(0, equals));
  const std::string value(parts[2].substr(equals + 1));
  // A local object takes the trial value and goes away with this call, so the check changes
  // neither the simulated module's settings nor the outcome for the next --moving-node.
  Parameters factory{Settings{}};
  // The terms go from cheap to costly, and perform() is reached only with a two-character name
  // that a read shows and a value that isn't empty.
  if (name.size() != 2 || !factory.shown(name) || value.empty() ||
      factory.perform({name, value, false}).status != Status::ok) {
    problem = "--moving-node takes a NAME=VALUE that a line sets (ID=2001, as atid2001), not '" +
              std::string(parts[2]) + "'";
    return false;
  }
  move = {static_cast<int>(index), std::chrono::milliseconds(at), name, value};
  return true;
}

// Checks the form alone, two letters in either case; whether such a command exists isn't looked
// up. The casts are needed because isalpha is undefined for a negative char.
bool valid_command(std::string_view text) {
  return text.size() == 2 && std::isalpha(static_cast<unsigned char>(text[0])) != 0 &&
         std::isalpha(static_cast<unsigned char>(text[1])) != 0;
}

// Finds the row by code, or gives nullptr for a code with no long name. The null test skips the
// end row, whose code is 0.
const option* long_option(int code) {
  for (const option& entry : long_options) {
    if (entry.name != nullptr && entry.val == code) return &entry;
  }
  return nullptr;
}

// "--bd" for a long option's code, "-x" for any other.
std::string name_of(int code) {
  // Codes that have both forms, such as 'h', come out as the long name, however the user typed
  // them.
  const option* entry = long_option(code);
  if (entry == nullptr) return std::string("-") + static_cast<char>(code);
  return std::string("--") + entry->name;
}

// Takes the value of option `code`; false, with `error` set, when it is not one rfsim takes.
bool take_value(int code, std::string_view value, Options& options, std::string& error) {
  for (const NumberOption& numeric : number_options) {
    // A code occurs at most once in the table, so the first match settles the matter and the
    // switch below sees only options that aren't numbers.
    if (numeric.code != code) continue;
    unsigned long parsed = 0;
    if (!number(value, numeric.min, numeric.max, parsed)) {
      error = name_of(code) + " takes " + numeric.takes + ", not '" + std::string(value) + "'";
      return false;
    }
    // Reached only after the range check, on which the casts in the table depend.
    numeric.apply(options.settings, parsed);
    return true;
  }
  switch (code) {
  case ni:
    if (!valid_ni(value)) {
      error = "--ni takes 1 to 20 printable characters, not starting with a space";
      return false;
    }
    options.settings.ni = std::string(value);
    return true;
  case error_on:
    if (!valid_command(value)) {
      error = "--error-on takes a two-letter command such as MY, not '" + std::string(value) + "'";
      return false;
    }
    options.settings.error_command = std::string(value);
    return true;
  case remote_data:
    if (value.empty() || value.size() > remote_data_limit) {
      error = "--remote-data takes 1 to 100 bytes";
      return false;
    }
    options.settings.remote_data = std::string(value);
    return true;
  case unreachable:
    // The list is read straight into the settings, and node_list clears it first, so a second
    // --unreachable replaces the first. The node options below add to what is there.
    if (!node_list(value, options.settings.unreachable)) {
      error = "--unreachable takes node numbers from 1 to 1000 separated by commas, not '" +
              std::string(value) + "'";
      return false;
    }
    return true;
  case late_node: {
    LateNode late{};
    if (!late_node_value(value, late)) {
      error = "--late-node takes N:MS, a node from 1 to 1000 and 1 to 600000 ms, not '" +
              std::string(value) + "'";
      return false;
    }
    // Appending is what lets the option be given again for more nodes.
    options.settings.faults.late.push_back(late);
    return true;
  }
  case twice_node: {
    std::vector<int> list;
    if (!node_list(value, list)) {
      error = "--twice-node takes node numbers from 1 to 1000 separated by commas, not '" +
              std::string(value) + "'";
      return false;
    }
    // Read into a list of its own and then appended, since node_list would otherwise wipe the
    // nodes of an earlier --twice-node.
    std::vector<int>& twice = options.settings.faults.twice;
    twice.insert(twice.end(), list.begin(), list.end());
    return true;
  }
  case moving_node: {
    NodeMove move{};
    std::string problem;
    if (!moving_node_value(value, move, problem)) {
      // A message from moving_node_value is about the parameter and more exact, so it goes before
      // the general one.
      error = !problem.empty() ? problem
                               : "--moving-node takes N:MS:NAME=VALUE, a node from 1 to 1000 and "
                                 "0 to 86400000 ms, not '" +
                                     std::string(value) + "'";
      return false;
    }
    options.settings.faults.moves.push_back(move);
    return true;
  }
  case away_node: {
    AwaySpell spell{};
    if (!away_node_value(value, spell)) {
      error = "--away-node takes N:FROM:TO, a node from 1 to 1000 and 0 to 86400000 ms, FROM "
              "before TO, not '" +
              std::string(value) + "'";
      return false;
    }
    options.settings.faults.away.push_back(spell);
    return true;
  }
  case sleeping_node: {
    SleepingNode sleeper{};
    if (!sleeping_node_value(value, sleeper)) {
      error = "--sleeping-node takes N:SP:ST, a node from 1 to 1000, 10 to 268000 ms asleep (in "
              "tens) and 1 to 65535 ms awake, not '" +
              std::string(value) + "'";
      return false;
    }
    options.settings.faults.sleepers.push_back(sleeper);
    return true;
  }
  // The path is taken as given, an empty one included; nothing is opened or created while options
  // are parsed.
  case link: options.link = std::string(value); return true;
  case log: options.log = std::string(value); return true;
  default: return true;
  }
}

// Why getopt_long could not take `argument`: unknown, or the start of several long names.
std::string refusal(const char* argument, int short_code) {
  // getopt_long leaves the letter in optopt for an unknown short option and 0 for a long name it
  // can't settle. In the first case `argument` isn't looked at, which matters because the letter
  // may stand inside a group such as -hx.
  if (short_code != 0) {
    return std::string("unknown option -") + static_cast<char>(short_code) + " (see rfsim --help)";
  }
  const std::string_view text = argument;
  const std::string given(text.substr(0, text.find('=')));
  // Drops the two dashes. `given` must be at least that long, or substr throws; a long option's
  // argument is, as it starts with "--". The view points into `given`, which therefore has to stay
  // alive as long as the count below.
  const std::string_view prefix = std::string_view(given).substr(2);
  // getopt_long takes a shortened name if it fits one option only, so the number of names with
  // this start tells the two failures apart. "--ra" starts both radio-delay and radio-loss and is
  // called ambiguous, while a start that no name has is unknown.
  const auto starts = std::count_if(
      std::begin(long_options), std::end(long_options), [prefix](const option& entry) {
        return entry.name != nullptr &&
               std::string_view(entry.name).substr(0, prefix.size()) == prefix;
      });
  if (starts > 1) return "option " + given + " is ambiguous (see rfsim --help)";
  return "unknown option " + given + " (see rfsim --help)";
}

} // namespace

bool parse_options(int argc, char** argv, Options& options, std::string& error) {
  optind = 0; // a fresh start, also when called more than once
  opterr = 0; // the messages are rfsim's own
  bool every_given = false;
  std::string first_error;
  // The loop goes on after an error, so that a --help or --version further along is still seen.
  // The colon at the head of the short options makes getopt_long return ':' for a missing value,
  // and '?' for its other complaints.
  for (;;) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): parsed once, before any other thread exists
    const int code = getopt_long(argc, argv, ":hV", long_options, nullptr);
    if (code == -1) break;
    std::string problem;
    if (code == help) {
      options.help = true;
    } else if (code == version) {
      options.version = true;
    } else if (code == strict_lf) {
      options.settings.strict_lf = true;
    } else if (code == no_wire_time) {
      options.settings.wire_time = false;
    } else if (code == daemon) {
      options.daemon = true;
    } else if (code == ':') {
      // optopt holds the code of the option that lacks its value.
      problem = name_of(optopt) + " needs a value";
    } else if (code == '?') {
      // A value given to an option that takes none, as in --daemon=1, also comes as '?', but with
      // that option's own code in optopt. For an unknown long name optind has already moved past
      // the argument, so it stands at optind - 1.
      problem = optopt != 0 && long_option(optopt) != nullptr ? name_of(optopt) + " takes no value"
                                                              : refusal(argv[optind - 1], optopt);
    } else {
      // Only noted here, because --remote-data may come later on the line.
      every_given = every_given || code == every;
      // The result can be ignored, since a failure also fills `problem`. Codes that get this far
      // belong to options with a required value, so optarg is set.
      take_value(code, optarg, options, problem);
    }
    // Keeps the earliest problem; later ones are dropped.
    if (first_error.empty()) first_error = problem;
  }
  // From optind on stand the arguments that are no options; rfsim takes none, and the first is
  // named.
  if (first_error.empty() && optind < argc) {
    first_error = "unexpected argument '" + std::string(argv[optind]) + "' (see rfsim --help)";
  }
  if (first_error.empty() && every_given && options.settings.remote_data.empty()) {
    first_error = "--every needs --remote-data";
  }
  const NodeFaults& faults = options.settings.faults;
  // Collects the nodes named by all these options so that one loop can compare them with --nodes,
  // wherever that stood on the line. An option that names nodes and isn't added here is held to
  // max_nodes only.
  std::vector<std::pair<const char*, int>> named;
  for (const int index : options.settings.unreachable)
    named.emplace_back("--unreachable", index);
  for (const LateNode& late : faults.late)
    named.emplace_back("--late-node", late.node);
  for (const int index : faults.twice)
    named.emplace_back("--twice-node", index);
  for (const NodeMove& move : faults.moves)
    named.emplace_back("--moving-node", move.node);
  for (const AwaySpell& spell : faults.away)
    named.emplace_back("--away-node", spell.node);
  for (const SleepingNode& sleeper : faults.sleepers)
    named.emplace_back("--sleeping-node", sleeper.node);
  for (const auto& [option, index] : named) {
    // With --nodes 3, "--late-node 5:2000" gives "--late-node names node 5, but --nodes is 3". If
    // several are too high, the one collected first is reported, which need not be the first on
    // the line.
    if (first_error.empty() && index > options.settings.nodes) {
      first_error = std::string(option) + " names node " + std::to_string(index) +
                    ", but --nodes is " + std::to_string(options.settings.nodes);
    }
  }
  // Help and version are given whatever else stands on the line.
  if (options.help || options.version) return true;
  // On success this empties `error`. The return for help and version comes before it and leaves
  // the caller's string as it was.
  error = first_error;
  return error.empty();
}

} // namespace rfsim
