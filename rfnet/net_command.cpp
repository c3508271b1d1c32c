/*
 * Turns the positional arguments into a command, using a table that holds each word's kind and
 * argument limits. The word is looked up first, then the count is checked against its row, then
 * the options against its kind. The caller's command is filled only after all three pass, so a
 * refusal leaves it untouched.
 */
#include "rfnet/net_command.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "catalog/hide_keys.h"
#include "rfnet/rfnet_usage.h"

namespace {

struct NetCommandRow {
  const char* word;
  NetCommandKind kind;
  std::size_t least; ///< arguments after the speed mode
  std::size_t most;
};

// The largest size_t, standing for no upper limit.
constexpr std::size_t any = static_cast<std::size_t>(-1);

constexpr NetCommandRow commands[] = {
    {"list", NetCommandKind::list, 0, 0},         {"set", NetCommandKind::set, 1, any},
    {"backup", NetCommandKind::backup, 1, 1},     {"check", NetCommandKind::check, 1, 1},
    {"restore", NetCommandKind::restore, 1, any},
};

// The option that does not go with `kind`, as its error names it; empty when they all do.
std::string option_fault(const CommandLine& line, const NetOptions& own, NetCommandKind kind) {
  // The two kinds that write to modules share several options. The tests run in order and the
  // first that fails is the one named: --dot with set and --json is told it goes with list only.
  const bool changes = kind == NetCommandKind::set || kind == NetCommandKind::restore;
  if (own.dot && kind != NetCommandKind::list) return "--dot goes with list only";
  if (own.dot && line.options.json_output) return "--dot does not go with --json";
  if (own.partial && kind != NetCommandKind::set) return "--partial goes with set only";
  if (own.check && !changes) return "--check goes with set and restore only";
  if (own.no_write && !changes) return "--no-write goes with set and restore only";
  if (own.with_network && kind != NetCommandKind::restore)
    return "--with-network goes with restore only";
  if (own.onto != nullptr && kind != NetCommandKind::restore)
    return "--onto goes with restore only";
  if (own.expect != nullptr && !changes) return "--expect goes with set and restore only";
  if (own.update != nullptr && kind != NetCommandKind::set) return "--update goes with set only";
  if (own.update != nullptr && own.check) return "--update does not go with --check";
  if (line.options.json_output && kind == NetCommandKind::backup)
    return "--json does not go with backup: the backup is JSON";
  return {};
}

} // namespace

bool read_net_command(const CommandLine& line, const NetOptions& own, const char* program,
                      NetCommand& command) {
  // Needs at least one argument; the caller's syntax asks for three.
  const std::string_view word = line.arguments[0];
  const NetCommandRow* row = nullptr;
  for (const NetCommandRow& each : commands) {
    if (word == each.word) row = &each;
  }
  if (row == nullptr) {
    // The word is passed through hide_keys because it would otherwise be echoed just as typed.
    std::fprintf(stderr, "Unknown command '%s' - give list, set, backup, check or restore\n",
                 hide_keys(std::string(word)).c_str());
    return false;
  }
  // The command, port and speed mode come off the count. With fewer than three arguments the
  // unsigned subtraction would wrap to a huge number, hence the 0. "backup PORT SPEED one two"
  // counts 2, above its most of 1, and is refused.
  const std::size_t count = line.arguments.size() < 3 ? 0 : line.arguments.size() - 3;
  if (line.arguments.size() < 3 || count < row->least || (row->most != any && count > row->most)) {
    print_usage(stderr, program);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", program);
    return false;
  }
  if (const std::string fault = option_fault(line, own, row->kind); !fault.empty()) {
    std::fprintf(stderr, "The option %s\n", fault.c_str());
    return false;
  }
  command.kind = row->kind;
  command.port = line.arguments[1];
  command.speed_mode = line.arguments[2];
  // The start at 3 is within range because shorter lists were turned away above.
  command.arguments.assign(line.arguments.begin() + 3, line.arguments.end());
  return true;
}
