#pragma once
// rfnet set's NAME=VALUE arguments, checked against the catalog before anything is sent.

#include <string>
#include <vector>

/// One parameter and the value the whole network is to take.
struct Assignment {
  std::string name; ///< lower case
  std::string value;
};

/// Reads each of `words` ("id=2001") into `assignments`. False after one line on stderr naming
/// the word at fault: no "=", a name that is no setting of the catalog (or is a key, which no
/// read gives back, or BD and AP, which change how the module on the line is reached), a
/// name given twice, a value that is empty, not hex digits where a number goes, too wide, or
/// with a character the module would not take as it is.
bool read_assignments(const std::vector<char*>& words, std::vector<Assignment>& assignments);
/// "id=2001 ch=D": how messages name the change.
std::string assignments_text(const std::vector<Assignment>& assignments);
