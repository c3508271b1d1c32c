#include "output/json_reader.h"

#include <cstdint>

namespace {

// Deeper than any file of ours nests; a hostile file cannot exhaust the stack.
constexpr int deepest = 64;

// The cursor that the reading functions share. `text` is a view, so the caller's buffer must
// outlive the Reader, and `at` and `place` must move together, which is why the functions step
// through advance() and do not change `at` themselves.
struct Reader {
  std::string_view text;
  std::size_t at = 0;
  TextPlace place;
  JsonFault fault;
  bool failed = false;

  // Keeps the first fault, the one nearest the cause, and returns false so that a caller can
  // report and leave in one statement.
  bool fail(std::string message) {
    if (!failed) fault = {place, std::move(message)};
    failed = true;
    return false;
  }
  bool done() const { return at >= text.size(); }
  // The end of the text reads as a NUL, which is no digit, bracket or quote, so loops and
  // comparisons stop there by themselves. A real NUL byte looks the same; where the difference
  // matters, ask done().
  char peek() const { return done() ? '\0' : text[at]; }
  // Must not be called at the end of the text, since it reads text[at] unchecked; callers have
  // looked at the character first.
  void advance() {
    if (text[at] == '\n') {
      ++place.line;
      place.column = 1;
    } else {
      ++place.column;
    }
    ++at;
  }
  void blanks() {
    while (!done() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
      advance();
  }
};

bool read_value(Reader& reader, JsonValue& value, int depth);

std::string quoted_char(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  // Bytes outside printable ASCII are shown by number, so a tab becomes "byte 0x09" and cannot
  // upset the message.
  if (byte >= 0x20 && byte < 0x7f) return std::string("'") + ch + "'";
  static constexpr char digits[] = "0123456789ABCDEF";
  return std::string("byte 0x") + digits[byte >> 4] + digits[byte & 0xF];
}

bool read_literal(Reader& reader, std::string_view word) {
  // substr() cuts itself off at the end of the text, so a short "tru" just compares unequal.
  // Nothing has been consumed yet, and the fault points at the word's first letter. What follows
  // the word is left to the caller: "truex" passes here and fails at the x.
  if (reader.text.substr(reader.at, word.size()) != word) {
    return reader.fail("unexpected " + quoted_char(reader.peek()));
  }
  for (std::size_t i = 0; i < word.size(); ++i)
    reader.advance();
  return true;
}

int hex_digit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

bool read_hex4(Reader& reader, std::uint32_t& unit) {
  unit = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_digit(reader.peek());
    if (reader.done() || digit < 0) return reader.fail("expected four hex digits after \\u");
    unit = unit * 16 + static_cast<std::uint32_t>(digit);
    reader.advance();
  }
  return true;
}

// Puts the top bits in the lead byte and six bits in each byte after it. U+00E9, for example,
// takes the two-byte branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// \uXXXX, a surrogate pair taken together; a lone surrogate is no character.
bool read_unicode_escape(Reader& reader, std::string& out) {
  std::uint32_t unit = 0;
  if (!read_hex4(reader, unit)) return false;
  // A low half is valid just after a high one, and that case is consumed below, so one met here
  // stands alone.
  if (unit >= 0xDC00 && unit <= 0xDFFF) return reader.fail("a lone low surrogate in \\u");
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    if (reader.text.substr(reader.at, 2) != "\\u") return reader.fail("a lone high surrogate");
    reader.advance();
    reader.advance();
    std::uint32_t low = 0;
    if (!read_hex4(reader, low)) return false;
    if (low < 0xDC00 || low > 0xDFFF) return reader.fail("a lone high surrogate");
    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  append_utf8(out, unit);
  return true;
}

bool read_escape(Reader& reader, std::string& out) {
  const char ch = reader.peek();
  if (reader.done()) return reader.fail("the text ends inside a string");
  if (std::string_view("\"\\/bfnrtu").find(ch) == std::string_view::npos) {
    // A byte the terminal would act on is named, not shown.
    const auto byte = static_cast<unsigned char>(ch);
    const bool shown = byte >= 0x20 && byte < 0x7f;
    return reader.fail("unknown escape \\" +
                       (shown ? std::string(1, ch) : " before " + quoted_char(ch)));
  }
  reader.advance();
  switch (ch) {
  case '"': out += '"'; return true;
  case '\\': out += '\\'; return true;
  case '/': out += '/'; return true;
  case 'b': out += '\b'; return true;
  case 'f': out += '\f'; return true;
  case 'n': out += '\n'; return true;
  case 'r': out += '\r'; return true;
  case 't': out += '\t'; return true;
  case 'u': return read_unicode_escape(reader, out);
  default: return reader.fail("unknown escape \\" + std::string(1, ch));
  }
}

bool read_string(Reader& reader, std::string& out) {
  // The opening quote is not tested here; both callers have already seen it.
  reader.advance(); // the opening quote
  for (;;) {
    if (reader.done()) return reader.fail("the text ends inside a string");
    const char ch = reader.peek();
    if (ch == '"') {
      reader.advance();
      return true;
    }
    // Without the cast, bytes from 0x80 up would count as control characters where char is signed.
    // They are copied as they stand, with no check that they form valid UTF-8.
    if (static_cast<unsigned char>(ch) < 0x20) {
      return reader.fail("a control character inside a string (" + quoted_char(ch) + ")");
    }
    reader.advance();
    if (ch == '\\') {
      if (!read_escape(reader, out)) return false;
    } else {
      out += ch;
    }
  }
}

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

bool read_digits(Reader& reader) {
  if (!is_digit(reader.peek())) return reader.fail("expected a digit");
  while (is_digit(reader.peek()))
    reader.advance();
  return true;
}

bool read_number(Reader& reader, std::string& out) {
  const std::size_t start = reader.at;
  if (reader.peek() == '-') reader.advance();
  // A leading zero must stand alone: of "01" just the 0 is taken, and the 1 then fails in the
  // caller as something unexpected.
  if (reader.peek() == '0') {
    reader.advance();
  } else if (!read_digits(reader)) {
    return false;
  }
  if (reader.peek() == '.') {
    reader.advance();
    if (!read_digits(reader)) return false;
  }
  if (reader.peek() == 'e' || reader.peek() == 'E') {
    reader.advance();
    if (reader.peek() == '+' || reader.peek() == '-') reader.advance();
    if (!read_digits(reader)) return false;
  }
  // The number stays as written and is not converted, so nothing is rounded or overflows, and
  // "1.0" remains distinct from "1".
  out = std::string(reader.text.substr(start, reader.at - start));
  return true;
}

bool read_array(Reader& reader, JsonValue& value, int depth) {
  reader.advance(); // '['
  reader.blanks();
  // The empty array is handled ahead of the loop, because inside it a value must follow. That is
  // also why "[1,]" is refused: read_value() meets the ']'.
  if (reader.peek() == ']') {
    reader.advance();
    return true;
  }
  for (;;) {
    JsonValue item;
    if (!read_value(reader, item, depth + 1)) return false;
    value.items.push_back(std::move(item));
    reader.blanks();
    if (reader.peek() == ']') {
      reader.advance();
      return true;
    }
    if (reader.peek() != ',') return reader.fail("expected ',' or ']' in an array");
    reader.advance();
  }
}

bool read_object(Reader& reader, JsonValue& value, int depth) {
  reader.advance(); // '{'
  reader.blanks();
  if (reader.peek() == '}') {
    reader.advance();
    return true;
  }
  for (;;) {
    reader.blanks();
    if (reader.peek() != '"') return reader.fail("expected a member name in quotes");
    // Taken before read_string() moves the cursor, so the place is the name's opening quote.
    const TextPlace name_place = reader.place;
    std::string name;
    if (!read_string(reader, name)) return false;
    reader.blanks();
    if (reader.peek() != ':') return reader.fail("expected ':' after the member name");
    reader.advance();
    JsonValue member;
    if (!read_value(reader, member, depth + 1)) return false;
    // `members` and `member_places` grow together, so one index serves both;
    // read_profile_document() relies on that.
    value.members.push_back({std::move(name), std::move(member)});
    value.member_places.push_back(name_place);
    reader.blanks();
    if (reader.peek() == '}') {
      reader.advance();
      return true;
    }
    if (reader.peek() != ',') return reader.fail("expected ',' or '}' in an object");
    reader.advance();
  }
}

bool read_value(Reader& reader, JsonValue& value, int depth) {
  reader.blanks();
  // The outermost value has depth 0, so depths 0 to 64 pass and a value at depth 65 is refused
  // before any further recursion.
  if (depth > deepest) return reader.fail("nested too deeply");
  value.place = reader.place;
  if (reader.done()) return reader.fail("the text ends where a value should be");
  switch (reader.peek()) {
  case '{': value.kind = JsonValue::Kind::object; return read_object(reader, value, depth);
  case '[': value.kind = JsonValue::Kind::array; return read_array(reader, value, depth);
  case '"': value.kind = JsonValue::Kind::string; return read_string(reader, value.text);
  case 't':
    value.kind = JsonValue::Kind::boolean;
    // Set before the word is checked, which does no harm, as a failed read is reported as false.
    // The "false" case relies on `truth` starting out false.
    value.truth = true;
    return read_literal(reader, "true");
  case 'f': value.kind = JsonValue::Kind::boolean; return read_literal(reader, "false");
  case 'n': value.kind = JsonValue::Kind::null; return read_literal(reader, "null");
  default:
    if (reader.peek() == '-' || is_digit(reader.peek())) {
      value.kind = JsonValue::Kind::number;
      return read_number(reader, value.text);
    }
    return reader.fail("unexpected " + quoted_char(reader.peek()));
  }
}

} // namespace

bool read_json(std::string_view text, JsonValue& value, JsonFault& fault) {
  Reader reader{text, 0, {}, {}, false};
  // Clears what an earlier read left, since the reading functions append to the lists and strings.
  // After a failure `value` may hold the part read so far.
  value = JsonValue{};
  if (read_value(reader, value, 0)) {
    reader.blanks();
    if (reader.done()) return true;
    // No fault has been recorded at this point, so this one is kept, placed at the first character
    // after the value that is not a blank.
    reader.fail("more after the end of the value");
  }
  fault = reader.fault;
  return false;
}

const char* json_kind_name(JsonValue::Kind kind) {
  switch (kind) {
  case JsonValue::Kind::null: return "null";
  case JsonValue::Kind::boolean: return "a boolean";
  case JsonValue::Kind::number: return "a number";
  case JsonValue::Kind::string: return "a string";
  case JsonValue::Kind::array: return "an array";
  case JsonValue::Kind::object: return "an object";
  }
  return "a value";
}
