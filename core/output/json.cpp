#include "output/json.h"

#include <cstdio>

namespace {

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at the start of `text`, or, when there is none, minus
// the length of the piece that one U+FFFD stands for (at least 1).
int utf8_sequence(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  int length = 0;
  // The range of the second byte narrows for the leads whose first continuation could make an
  // overlong form, a surrogate or a code point above U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= text.size()) return -i;
    const auto byte = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    const bool fits = i == 1 ? byte >= low && byte <= high : continuation(byte);
    if (!fits) return -i;
  }
  return length;
}

std::string escape_of(unsigned char code) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(code));
  return escaped;
}

} // namespace

std::string json_string(std::string_view text) {
  std::string quoted = "\"";
  std::size_t at = 0;
  while (at < text.size()) {
    const char ch = text[at];
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      quoted += '\\';
      quoted += ch;
      ++at;
    } else if (byte < 0x20 || byte == 0x7f) {
      quoted += escape_of(byte);
      ++at;
    } else if (byte < 0x80) {
      quoted += ch;
      ++at;
    } else if (const int length = utf8_sequence(text.substr(at)); length > 0) {
      // U+0080 to U+009F, the C1 controls: a terminal acts on them as on ESC (U+009B is CSI).
      if (const auto second = static_cast<unsigned char>(text[at + 1]);
          byte == 0xC2 && second < 0xA0) {
        quoted += escape_of(second);
      } else {
        quoted += text.substr(at, static_cast<std::size_t>(length));
      }
      at += static_cast<std::size_t>(length);
    } else {
      quoted += "\xEF\xBF\xBD"; // U+FFFD REPLACEMENT CHARACTER
      at += static_cast<std::size_t>(-length);
    }
  }
  return quoted + '"';
}

std::string json_answer(const Answer& answer) {
  return answered_ok(answer) ? json_string(answer_text(answer)) : "null";
}

std::string json_object(const std::vector<ToolLine>& lines, const std::vector<Answer>& answers) {
  std::string json = "{";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) json += ',';
    json += json_string(lines[i].key) + ':' + json_answer(answers[i]);
  }
  return json + "}\n";
}

std::string node_records_json(const std::vector<NdRecord>& records) {
  std::string json = "[";
  for (const NdRecord& record : records) {
    if (json.size() > 1) json += ',';
    json += "{\"my\":" + json_string(record.my) + ",\"sh\":" + json_string(record.sh) +
            ",\"sl\":" + json_string(record.sl) + ",\"db\":" + json_string(record.db) +
            ",\"ni\":" + json_string(record.ni) + '}';
  }
  return json + ']';
}
