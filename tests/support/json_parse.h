#pragma once
// Just enough of a JSON reader to parse the tools' --json output back in the tests: objects,
// arrays, strings with their escapes, and null. Anything else fails the parse.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test {

struct Json {
  enum class Kind { null, string, array, object } kind = Kind::null;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;
};

class JsonReader {
public:
  /// The value that `text` holds, or nullopt when it is not all one valid value of the kinds
  /// above.
  static std::optional<Json> parse(std::string_view text) {
    JsonReader reader(text);
    Json value;
    if (!reader.value(value)) return std::nullopt;
    reader.blanks();
    if (reader.at_ != reader.text_.size()) return std::nullopt;
    return value;
  }

private:
  explicit JsonReader(std::string_view text) : text_(text) {}

  void blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n'))
      ++at_;
  }
  bool take(char expected) {
    blanks();
    if (at_ >= text_.size() || text_[at_] != expected) return false;
    ++at_;
    return true;
  }
  bool string(std::string& out) {
    if (!take('"')) return false;
    while (at_ < text_.size() && text_[at_] != '"') {
      char ch = text_[at_++];
      if (static_cast<unsigned char>(ch) < 0x20) return false;
      if (ch == '\\') {
        if (at_ >= text_.size()) return false;
        const char escape = text_[at_++];
        if (escape == 'u') {
          if (at_ + 4 > text_.size()) return false;
          const unsigned long code = std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16);
          if (code >= 0x80) return false; // the tools escape control characters only
          ch = static_cast<char>(code);
          at_ += 4;
        } else if (escape == '"' || escape == '\\' || escape == '/') {
          ch = escape;
        } else {
          return false;
        }
      }
      out += ch;
    }
    return take('"');
  }
  bool value(Json& out) {
    blanks();
    if (text_.substr(at_, 4) == "null") {
      at_ += 4;
      out.kind = Json::Kind::null;
      return true;
    }
    if (at_ < text_.size() && text_[at_] == '"') {
      out.kind = Json::Kind::string;
      return string(out.text);
    }
    if (take('[')) {
      out.kind = Json::Kind::array;
      if (take(']')) return true;
      do {
        out.items.emplace_back();
        if (!value(out.items.back())) return false;
      } while (take(','));
      return take(']');
    }
    if (take('{')) {
      out.kind = Json::Kind::object;
      if (take('}')) return true;
      do {
        std::string key;
        if (!string(key) || !take(':') || !value(out.members[key])) return false;
      } while (take(','));
      return take('}');
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

} // namespace test
