#include "catalog/catalog.h"

#include <array>

namespace {

using K = CommandKind;
using V = ValueType;
using P = ProfileRole;

// The 802.15.4 family's commands. Widths are as the module answers a read: a value sent in
// its width reads back the same.
constexpr std::array rows = {
    // Network
    CommandRow{"CH", K::parameter, V::hex, 1, P::reach},
    CommandRow{"ID", K::parameter, V::hex, 2, P::reach},
    CommandRow{"DH", K::parameter, V::hex, 4, P::setting},
    CommandRow{"DL", K::parameter, V::hex, 4, P::setting},
    CommandRow{"MY", K::parameter, V::hex, 2, P::setting},
    CommandRow{"MM", K::parameter, V::hex, 1, P::setting},
    CommandRow{"RR", K::parameter, V::hex, 1, P::setting},
    CommandRow{"RN", K::parameter, V::hex, 1, P::setting},
    CommandRow{"NT", K::parameter, V::hex, 1, P::setting},
    CommandRow{"NO", K::parameter, V::hex, 1, P::setting},
    CommandRow{"CE", K::parameter, V::hex, 1, P::setting},
    CommandRow{"SC", K::parameter, V::hex, 2, P::setting},
    CommandRow{"SD", K::parameter, V::hex, 1, P::setting},
    CommandRow{"A1", K::parameter, V::hex, 1, P::setting},
    CommandRow{"A2", K::parameter, V::hex, 1, P::setting},
    CommandRow{"EE", K::parameter, V::hex, 1, P::setting},
    CommandRow{"KY", K::write_only, V::key, 16, P::none},
    CommandRow{"NK", K::write_only, V::key, 16, P::none},
    CommandRow{"NI", K::parameter, V::text, 0, P::setting},
    // Radio
    CommandRow{"PL", K::parameter, V::hex, 1, P::setting},
    CommandRow{"CA", K::parameter, V::hex, 1, P::setting},
    // Sleep
    CommandRow{"SM", K::parameter, V::hex, 1, P::setting},
    CommandRow{"ST", K::parameter, V::hex, 2, P::setting},
    CommandRow{"SP", K::parameter, V::hex, 2, P::setting},
    CommandRow{"DP", K::parameter, V::hex, 2, P::setting},
    CommandRow{"SO", K::parameter, V::hex, 1, P::setting},
    // Serial
    CommandRow{"BD", K::parameter, V::hex, 4, P::reach},
    CommandRow{"NB", K::parameter, V::hex, 1, P::setting},
    CommandRow{"RO", K::parameter, V::hex, 1, P::setting},
    CommandRow{"AP", K::parameter, V::hex, 1, P::reach},
    CommandRow{"PR", K::parameter, V::hex, 1, P::setting},
    // I/O
    CommandRow{"D0", K::parameter, V::hex, 1, P::setting},
    CommandRow{"D1", K::parameter, V::hex, 1, P::setting},
    CommandRow{"D2", K::parameter, V::hex, 1, P::setting},
    CommandRow{"D3", K::parameter, V::hex, 1, P::setting},
    CommandRow{"D4", K::parameter, V::hex, 1, P::setting},
    CommandRow{"D5", K::parameter, V::hex, 1, P::setting},
    CommandRow{"D6", K::parameter, V::hex, 1, P::setting},
    CommandRow{"D7", K::parameter, V::hex, 1, P::setting},
    CommandRow{"D8", K::parameter, V::hex, 1, P::setting},
    CommandRow{"IU", K::parameter, V::hex, 1, P::setting},
    CommandRow{"IT", K::parameter, V::hex, 1, P::setting},
    CommandRow{"IC", K::parameter, V::hex, 1, P::setting},
    CommandRow{"IR", K::parameter, V::hex, 2, P::setting},
    CommandRow{"IA", K::parameter, V::hex, 8, P::setting},
    CommandRow{"P0", K::parameter, V::hex, 1, P::setting},
    CommandRow{"P1", K::parameter, V::hex, 1, P::setting},
    CommandRow{"PT", K::parameter, V::hex, 1, P::setting},
    CommandRow{"RP", K::parameter, V::hex, 1, P::setting},
    // Command mode
    CommandRow{"CT", K::parameter, V::hex, 2, P::setting},
    CommandRow{"GT", K::parameter, V::hex, 2, P::setting},
    CommandRow{"CC", K::parameter, V::hex, 1, P::setting},
    // Identity and counters
    CommandRow{"SH", K::read_only, V::hex, 4, P::identity},
    CommandRow{"SL", K::read_only, V::hex, 4, P::identity},
    CommandRow{"HV", K::read_only, V::hex, 2, P::identity},
    CommandRow{"VR", K::read_only, V::hex, 2, P::identity},
    CommandRow{"DB", K::read_only, V::hex, 1, P::none},
    CommandRow{"EC", K::read_only, V::hex, 2, P::none},
    CommandRow{"EA", K::read_only, V::hex, 2, P::none},
    // Actions: a read of the module must never send one of these.
    CommandRow{"WR", K::action, V::hex, 0, P::none},
    CommandRow{"AC", K::action, V::hex, 0, P::none},
    CommandRow{"CN", K::action, V::hex, 0, P::none},
    CommandRow{"RE", K::action, V::hex, 0, P::none},
    CommandRow{"FR", K::action, V::hex, 0, P::none},
    CommandRow{"ND", K::action, V::text, 0, P::none},
    CommandRow{"DN", K::action, V::text, 0, P::none},
    CommandRow{"DA", K::action, V::hex, 0, P::none},
    CommandRow{"FP", K::action, V::hex, 0, P::none},
    CommandRow{"AS", K::action, V::hex, 0, P::none},
    CommandRow{"ED", K::action, V::hex, 0, P::none},
    CommandRow{"IS", K::action, V::hex, 0, P::none},
};

char upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

} // namespace

std::span<const CommandRow> command_rows() { return rows; }

const CommandRow* find_command(std::string_view letters) {
  if (letters.size() != 2) return nullptr;
  for (const CommandRow& row : rows) {
    if (upper(letters[0]) == row.letters[0] && upper(letters[1]) == row.letters[1]) return &row;
  }
  return nullptr;
}

bool is_key_command(std::string_view letters) {
  const CommandRow* row = find_command(letters);
  return row != nullptr && row->value == ValueType::key;
}

bool is_text_command(std::string_view letters) {
  const CommandRow* row = find_command(letters);
  return row != nullptr && row->value == ValueType::text;
}

bool is_readable(std::string_view letters) {
  const CommandRow* row = find_command(letters);
  return row != nullptr &&
         (row->kind == CommandKind::parameter || row->kind == CommandKind::read_only);
}

AnswerShape answer_shape(std::string_view letters, bool has_parameter) {
  const CommandRow* row = find_command(letters);
  if (row == nullptr) return AnswerShape::may_continue;
  if (row->letters == std::string_view("ND")) return AnswerShape::discovery;
  // A set answers "OK" or "ERROR", which the run knows to be whole; a key's read answers "OK".
  if (!has_parameter && row->kind != CommandKind::action) return AnswerShape::one_line;
  return AnswerShape::may_continue;
}

std::size_t parameter_width(std::string_view letters) {
  const CommandRow* row = find_command(letters);
  return row != nullptr ? row->width : 0;
}
