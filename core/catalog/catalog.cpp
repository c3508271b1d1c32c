/*
 * Holds the constant table of commands and answers questions about a command by scanning it.
 * Letters come in any case; find_command() matches them to a row and row_is() puts a test to that
 * row, so the yes-or-no helpers built on it say false for an unknown command. The order of the
 * rows matters too: set_rank() takes a row's position as its rank, so moving a row moves its place
 * in a load. Nothing here changes at run time, so the pointers, spans and string views handed out
 * stay valid for the whole run.
 */
#include "catalog/catalog.h"

#include <array>

namespace {

using K = CommandKind;
using V = ValueType;
using P = ProfileRole;
using U = CommandUse;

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
    CommandRow{"NT", K::parameter, V::hex, 1, P::setting, U::discovery_time},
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
    CommandRow{"BD", K::parameter, V::hex, 4, P::reach, U::interface_speed},
    CommandRow{"NB", K::parameter, V::hex, 1, P::setting},
    CommandRow{"RO", K::parameter, V::hex, 1, P::setting},
    CommandRow{"AP", K::parameter, V::hex, 1, P::reach, U::api_mode},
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
    // Identity, hardware and firmware before the serial number: they say what the rest of a
    // profile belongs to. Then the counters.
    CommandRow{"HV", K::read_only, V::hex, 2, P::identity, U::hardware_version},
    CommandRow{"VR", K::read_only, V::hex, 2, P::identity},
    CommandRow{"SH", K::read_only, V::hex, 4, P::identity},
    CommandRow{"SL", K::read_only, V::hex, 4, P::identity},
    CommandRow{"DB", K::read_only, V::hex, 1, P::none},
    CommandRow{"EC", K::read_only, V::hex, 2, P::none},
    CommandRow{"EA", K::read_only, V::hex, 2, P::none},
    // Actions: a read of the module must never send one of these.
    CommandRow{"WR", K::action, V::hex, 0, P::none, U::write},
    CommandRow{"AC", K::action, V::hex, 0, P::none, U::apply},
    CommandRow{"CN", K::action, V::hex, 0, P::none, U::leave_command_mode},
    CommandRow{"RE", K::action, V::hex, 0, P::none},
    CommandRow{"FR", K::action, V::hex, 0, P::none},
    CommandRow{"ND", K::action, V::text, 0, P::none, U::discover},
    CommandRow{"DN", K::action, V::text, 0, P::none},
    CommandRow{"DA", K::action, V::hex, 0, P::none},
    CommandRow{"FP", K::action, V::hex, 0, P::none},
    CommandRow{"AS", K::action, V::hex, 0, P::none},
    CommandRow{"ED", K::action, V::hex, 0, P::none},
    CommandRow{"IS", K::action, V::hex, 0, P::none},
};

// rfquery's nine, in the order it has always read them.
constexpr std::string_view nine_reads[] = {"ID", "MY", "BD", "SL", "SH", "CH", "NI", "EE", "PL"};
// rfconfig's four, in the order of its command line.
constexpr std::string_view four_settings[] = {"ID", "MY", "DL", "BD"};
// What changes the way the module is reached is set last, in this order: in command mode all
// of them wait for atcn anyway, and in API mode for AC.
constexpr std::string_view reach_order[] = {"BD", "AP", "ID", "CH"};

// Plain ASCII arithmetic, so the result does not depend on the locale; digits and other characters
// pass through unchanged.
char upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }
bool letter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
bool digit(char ch) { return ch >= '0' && ch <= '9'; }

// Only `letters` is brought to upper case, so a table entry written in lower case would never
// match. The size test comes first because the lines after it index both characters.
bool same_letters(std::string_view letters, const char* row_letters) {
  return letters.size() == 2 && upper(letters[0]) == row_letters[0] &&
         upper(letters[1]) == row_letters[1];
}

} // namespace

std::span<const CommandRow> command_rows() { return rows; }

// Returns a pointer into `rows` itself, not to a copy; set_rank() relies on that to work out the
// row's position.
const CommandRow* find_command(std::string_view letters) {
  for (const CommandRow& row : rows) {
    if (same_letters(letters, row.letters)) return &row;
  }
  return nullptr;
}

namespace {

// Whether `letters` name a command of the catalog whose row passes `test`.
template <class Test> bool row_is(std::string_view letters, Test test) {
  // The null test must stay in front of `test`, which dereferences the row.
  const CommandRow* row = find_command(letters);
  return row != nullptr && test(*row);
}

} // namespace

std::string_view command_for(CommandUse use) {
  // Rows without a special use carry CommandUse::none as their default, so without this line a
  // search for none would return "CH", the first row.
  if (use == CommandUse::none) return {};
  for (const CommandRow& row : rows) {
    // The first row with the use wins, so a use should stand on one row only.
    if (row.use == use) return row.letters;
  }
  return {};
}

bool is_command_for(std::string_view letters, CommandUse use) {
  // Asking for none is false for every command, though many rows hold that value; this matches the
  // empty result of command_for().
  return use != CommandUse::none &&
         row_is(letters, [use](const CommandRow& row) { return row.use == use; });
}

bool is_action(std::string_view letters) {
  return row_is(letters, [](const CommandRow& row) { return row.kind == CommandKind::action; });
}

bool is_profile_setting(std::string_view letters) {
  return row_is(letters, [](const CommandRow& row) {
    // A reach parameter is saved and restored like any other setting and differs only in when it
    // is set, so both roles count.
    return row.profile == ProfileRole::setting || row.profile == ProfileRole::reach;
  });
}

bool is_identity(std::string_view letters) {
  return row_is(letters,
                [](const CommandRow& row) { return row.profile == ProfileRole::identity; });
}

// Ranks are for sorting: a lower one is set earlier. DH, the third row, gets 2, while BD, AP, ID
// and CH get rows.size() to rows.size() + 3.
std::size_t set_rank(std::string_view letters) {
  // This search has to come before the table look-up: CH and ID are the first two rows and would
  // otherwise rank 0 and 1, ahead of all other settings.
  for (std::size_t i = 0; i < std::size(reach_order); ++i) {
    if (same_letters(letters, reach_order[i].data())) return rows.size() + i;
  }
  const CommandRow* row = find_command(letters);
  // The distance from the start of the table is the row's index. Letters the catalog lacks get
  // rows.size(), after every ordinary setting.
  return row != nullptr ? static_cast<std::size_t>(row - rows.data()) : rows.size();
}

std::span<const std::string_view> default_reads() { return nine_reads; }

std::span<const std::string_view> command_line_settings() { return four_settings; }

// Checks the form alone, without the table: "d5" and "zz" pass, "5d" and "%V" do not.
bool is_parameter_name(std::string_view letters) {
  return letters.size() == 2 && letter(letters[0]) && (letter(letters[1]) || digit(letters[1]));
}

bool is_key_command(std::string_view letters) {
  return row_is(letters, [](const CommandRow& row) { return row.value == ValueType::key; });
}

bool is_text_command(std::string_view letters) {
  return row_is(letters, [](const CommandRow& row) { return row.value == ValueType::text; });
}

// Keys are write_only and so not readable, nor are actions. Counters such as DB are, although no
// profile holds them.
bool is_readable(std::string_view letters) {
  return row_is(letters, [](const CommandRow& row) {
    return row.kind == CommandKind::parameter || row.kind == CommandKind::read_only;
  });
}

AnswerShape answer_shape(std::string_view letters, bool has_parameter) {
  const CommandRow* row = find_command(letters);
  // Nothing is known about how many lines an unlisted command answers, so the caller must be ready
  // for more than one.
  if (row == nullptr) return AnswerShape::may_continue;
  // Tested before the kind, because ND is itself an action and would otherwise come out as
  // may_continue.
  if (row->use == CommandUse::discover) return AnswerShape::discovery;
  // A set answers "OK" or "ERROR", which the run knows to be whole; a key's read answers "OK".
  if (!has_parameter && row->kind != CommandKind::action) return AnswerShape::one_line;
  // Reached by any set and by every action except ND, DN among them.
  return AnswerShape::may_continue;
}

std::size_t parameter_width(std::string_view letters) {
  const CommandRow* row = find_command(letters);
  // A 0 can mean an unknown command or a row without a fixed width, such as NI or WR;
  // find_command() tells the two apart.
  return row != nullptr ? row->width : 0;
}
