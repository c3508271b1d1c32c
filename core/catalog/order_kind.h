#pragma once
// What a run knows of an order's answer before it comes: one line, perhaps more, or the
// records of a node discovery.

#include <string>
#include <string_view>

/// An AT order's command, upper-cased ("ND"), and its parameter with the spaces before it
/// dropped, as the module reads them; `command` is empty for a line that is not "AT" and two
/// more characters.
struct OrderText {
  std::string command;
  std::string_view parameter;
};

/// `line` as the module reads it: the spaces and line feeds that it passes over at the start,
/// and the CR LF at the end, left out.
OrderText order_text(std::string_view line);

enum class AnswerKind {
  one_line,     ///< a read of one of the module's own parameters: a value on one line
  may_continue, ///< any other: more lines may follow the first at once
  discovery,    ///< ATND: a record of lines per node, then an empty line
};

AnswerKind answer_kind(std::string_view line);

/// Whether `line` is a node discovery: ATND in any case, with or without an NI.
bool is_discovery(std::string_view line);
