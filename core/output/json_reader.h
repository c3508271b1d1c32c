#pragma once
// A small JSON reader for the files the tools take in (profiles): objects, arrays, strings with
// their escapes, numbers, true, false and null. Each value keeps where it stood, so that a
// fault found later can name its line and column.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// A place in a text: line and column from 1, columns counted in bytes.
struct TextPlace {
  std::size_t line = 1;
  std::size_t column = 1;
};

struct JsonMember;

struct JsonValue {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  TextPlace place;              ///< where the value starts
  std::string text;             ///< a string's value (escapes resolved, UTF-8), a number as written
  bool truth = false;           ///< a boolean's value
  std::vector<JsonValue> items; ///< an array's values
  /// An object's members in the order written; a name given twice is kept twice.
  std::vector<JsonMember> members;
  std::vector<TextPlace> member_places; ///< where each member's name starts
};

/// One member of an object: its name and its value.
struct JsonMember {
  std::string first;
  JsonValue second;
};

/// What went wrong in a text, and where.
struct JsonFault {
  TextPlace place;
  std::string message; ///< such as "expected ':' after the member name"
};

/// Reads `text`, which must hold one value and nothing but blanks around it, into `value`.
/// False, with the fault and its place, when it does not.
bool read_json(std::string_view text, JsonValue& value, JsonFault& fault);

/// The name of a kind as a message says it: "an object", "a string", ...
const char* json_kind_name(JsonValue::Kind kind);
