// The completion files and their test, held to the catalog: after --param each shell offers
// every parameter that a read may name, none that it may not.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "catalog/catalog.h"
#include "catalog/order.h"

namespace {

std::string file_text(const std::string& path) {
  std::ifstream file(path);
  EXPECT_TRUE(file.good()) << path;
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The blank-separated words of `text` after `start`, to `closing` (a line end, or a quote that
// may close the list lines later).
std::set<std::string> words_after(const std::string& text, const std::string& start, char closing) {
  const std::size_t at = text.find(start);
  EXPECT_NE(at, std::string::npos) << start;
  if (at == std::string::npos) return {};
  const std::size_t from = at + start.size();
  std::istringstream words(text.substr(from, text.find(closing, from) - from));
  std::set<std::string> found;
  for (std::string word; words >> word;)
    found.insert(word);
  return found;
}

std::set<std::string> readable() {
  std::set<std::string> names;
  for (const CommandRow& row : command_rows()) {
    if (is_readable(row.letters)) names.insert(lower_letters(row.letters));
  }
  return names;
}

TEST(CompletionLists, OfferEveryParameterThatTheCatalogReads) {
  const struct {
    const char* file;
    const char* start; // what the list follows on its line
    char closing;      // what ends it before the line does
  } lists[] = {
      {COMPLETION_SOURCE_DIR "/rftools.bash", "_rftools_parameters=\"", '"'},
      {COMPLETION_SOURCE_DIR "/_rftools", "_values -s , parameter ", '\n'},
      {COMPLETION_SOURCE_DIR "/rftools.fish", "for parameter in ", '\n'},
      {TESTS_SOURCE_DIR "/completion_test.sh", "[params]=\"", '"'},
  };
  for (const auto& list : lists)
    EXPECT_EQ(words_after(file_text(list.file), list.start, list.closing), readable()) << list.file;
}

} // namespace
