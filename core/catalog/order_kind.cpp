#include "order_kind.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// The module's parameters, whose reads answer one value on one line: a run that reads them
// (rfquery's nine) never waits to see whether more comes.
constexpr std::array<std::string_view, 20> one_line_reads = {
    "ID", "MY", "DL", "DH", "BD", "SH", "SL", "CH", "NI", "EE",
    "PL", "KY", "GT", "CT", "CC", "NT", "AP", "HV", "VR", "CE"};

char upper(char ch) { return static_cast<char>(std::toupper(static_cast<unsigned char>(ch))); }

} // namespace

OrderText order_text(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\n'))
    line.remove_prefix(1);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
    line.remove_suffix(1);
  OrderText order;
  if (line.size() < 4 || upper(line[0]) != 'A' || upper(line[1]) != 'T') return order;
  order.command = {upper(line[2]), upper(line[3])};
  order.parameter = line.substr(4);
  while (!order.parameter.empty() && order.parameter.front() == ' ')
    order.parameter.remove_prefix(1);
  return order;
}

AnswerKind answer_kind(std::string_view line) {
  const OrderText order = order_text(line);
  if (order.command == "ND") return AnswerKind::discovery;
  // A set answers "OK" or "ERROR", which await_reply() knows to be whole.
  if (order.parameter.empty() && std::find(one_line_reads.begin(), one_line_reads.end(),
                                           order.command) != one_line_reads.end()) {
    return AnswerKind::one_line;
  }
  return AnswerKind::may_continue;
}

bool is_discovery(std::string_view line) { return answer_kind(line) == AnswerKind::discovery; }
