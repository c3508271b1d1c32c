/*
 * Pairs each of rfnet's own options with a callable that writes one field of the caller's
 * NetOptions. Building the table changes no field; that happens when a callable runs. The
 * callables hold references into the struct, so it must outlive the table. The callable of
 * --passes checks its value, while those of --onto, --expect and --update keep the pointer they
 * are given, so that text must stay alive too.
 */
#include "rfnet/net_options.h"

#include <charconv>
#include <string>

namespace {

// What takes an option that stands alone into its field.
OptionTaker flag(bool& field) {
  return [&field](const char*, std::string&) { field = true; };
}

// Takes a decimal count from 1 to longest_passes, or fills error and leaves passes as it was.
void set_passes(std::string_view text, int& passes, std::string& error) {
  int count = 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), count);
  // from_chars stops at the first character it cannot use, so end must reach the end of the text:
  // 8x parses as 8 but is turned down. Empty text and a number too large for int come back in
  // fault; 0 and -3 fail the lower bound.
  if (fault != std::errc() || end != text.data() + text.size() || count < 1 ||
      count > longest_passes) {
    error = "Invalid count of discoveries '" + std::string(text) + "' - give 1 to " +
            std::to_string(longest_passes) + " after --passes\n";
    return;
  }
  passes = count;
}

} // namespace

std::vector<Option> net_options(NetOptions& own) {
  return {
      {{"check", 0, OptionValue::none, nullptr,
        "set, restore: change nothing, show what would change, exit 1 when anything would",
        nullptr},
       flag(own.check)},
      {{"no-write", 0, OptionValue::none, nullptr,
        "set, restore: no atwr, the changes last until a reset", nullptr},
       flag(own.no_write)},
      {{"partial", 0, OptionValue::none, nullptr,
        "set: go on with the nodes that took the values when some did not", nullptr},
       flag(own.partial)},
      {{"dot", 0, OptionValue::none, nullptr, "list: the network as a Graphviz graph on stdout",
        nullptr},
       flag(own.dot)},
      {{"with-network", 0, OptionValue::none, nullptr,
        "restore: the parameters that decide reach (ID CH MM EE) too, the way set changes them",
        nullptr},
       flag(own.with_network)},
      {{"onto", 0, OptionValue::required, "ADDR",
        "restore: put the one profile named onto the module ADDR (or ni:NAME), a replacement",
        "Invalid address - give the new module's 64-bit address as 16 hex digits, or ni:NAME, "
        "after --onto\n"},
       [&own](const char* value, std::string&) { own.onto = value; }},
      {{"passes", 0, OptionValue::required, "N",
        "list, set, restore: at most N discoveries, 1-16 (default 8); they repeat until one "
        "finds no new node and the channel's losses say another would find none",
        "Invalid count of discoveries - give 1 to 16 after --passes\n"},
       [&own](const char* value, std::string& error) { set_passes(value, own.passes, error); }},
      {{"expect", 0, OptionValue::required, "PATH",
        "set, restore: the nodes that must be there, from a backup folder or its network.json; "
        "one not found holds the change back (--partial: goes on without it)",
        nullptr},
       [&own](const char* value, std::string&) { own.expect = value; }},
      {{"update", 0, OptionValue::required, "DIR",
        "set: take the values into the backup in DIR for each module they were confirmed on",
        nullptr},
       [&own](const char* value, std::string&) { own.update = value; }},
  };
}
