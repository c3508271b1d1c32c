#pragma once
// A file's whole content, for tests that read what a program wrote (an empty string when it is
// not there).

#include <fstream>
#include <sstream>
#include <string>

namespace test {

inline std::string read_file(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

} // namespace test
