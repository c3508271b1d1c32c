// The catalog as the one source of what a command is: every command the tools send of their
// own accord is found by its use, and every list a tool holds is made of its rows.

#include <gtest/gtest.h>

#include <algorithm>

#include "catalog/catalog.h"
#include "catalog/tool_line.h"

namespace {

TEST(Catalog, HasOneCommandForEachUse) {
  const CommandUse uses[] = {
      CommandUse::discover,        CommandUse::discovery_time,     CommandUse::apply,
      CommandUse::write,           CommandUse::leave_command_mode, CommandUse::api_mode,
      CommandUse::interface_speed, CommandUse::hardware_version};
  for (const CommandUse use : uses) {
    // Counting rows, instead of just looking one up, also catches a second row given the same use,
    // which would leave it unclear which command that use means.
    const auto count = std::count_if(command_rows().begin(), command_rows().end(),
                                     [use](const CommandRow& row) { return row.use == use; });
    EXPECT_EQ(count, 1) << static_cast<int>(use);
    EXPECT_TRUE(is_command_for(command_for(use), use));
  }
  // The use none stands for no command: the lookup gives an empty name, and even a real parameter
  // such as ID does not match it.
  EXPECT_EQ(command_for(CommandUse::none), "");
  EXPECT_FALSE(is_command_for("ID", CommandUse::none));
  // Letter case is ignored here: the rows spell their letters in capitals, while line_for sends
  // them in lower case.
  EXPECT_TRUE(is_command_for("nd", CommandUse::discover));
}

TEST(Catalog, SendsTheLinesOfItsUsesAsCommandModeShowsThem) {
  const ToolLine line = line_for(CommandUse::discover);
  EXPECT_EQ(line.request.letters, "nd");
  EXPECT_EQ(line.echo, "atnd\r\n");
  EXPECT_EQ(line.key, "nd");
  EXPECT_TRUE(line.request.apply);
  EXPECT_FALSE(line_for(CommandUse::write, Effect::at_the_end).request.apply);
}

TEST(Catalog, TellsTheActionsFromWhatAReadMayName) {
  for (const CommandUse use : {CommandUse::discover, CommandUse::apply, CommandUse::write,
                               CommandUse::leave_command_mode}) {
    EXPECT_TRUE(is_action(command_for(use)));
    EXPECT_FALSE(is_readable(command_for(use)));
  }
  for (const std::string_view letters : default_reads())
    EXPECT_TRUE(is_readable(letters)) << letters;
  for (const std::string_view letters : command_line_settings())
    EXPECT_TRUE(is_profile_setting(letters)) << letters;
}

TEST(Catalog, NamesAParameterByALetterThenALetterOrADigit) {
  // The two answers differ on purpose. d9, ky and wr have the shape of a name but may not be read;
  // 0d fails because a digit comes first, and i and idx because a name is exactly two characters.
  const struct {
    const char* name;
    bool parameter_name;
    bool readable;
  } cases[] = {
      {"id", true, true},   {"ID", true, true},   {"d5", true, true},  {"P1", true, true},
      {"a2", true, true},   {"d9", true, false},  {"ky", true, false}, {"wr", true, false},
      {"0d", false, false}, {"%v", false, false}, {"i", false, false}, {"idx", false, false},
      {"i ", false, false}, {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_parameter_name(c.name), c.parameter_name) << c.name;
    EXPECT_EQ(is_readable(c.name), c.readable) << c.name;
  }
}

TEST(Catalog, SetsWhatChangesHowTheModuleIsReachedLast) {
  std::vector<std::string_view> settings;
  for (const CommandRow& row : command_rows()) {
    if (is_profile_setting(row.letters)) settings.push_back(row.letters);
  }
  // A stable sort keeps catalog order among settings of equal rank, so the expected DH at the
  // front depends on the order of the rows as well as on set_rank.
  std::stable_sort(
      settings.begin(), settings.end(),
      [](std::string_view one, std::string_view other) { return set_rank(one) < set_rank(other); });
  // Adding a setting that ranks among these four changes the expected tail. Stepping back four
  // also needs at least four profile settings in the catalog.
  const std::vector<std::string_view> last(settings.end() - 4, settings.end());
  EXPECT_EQ(last, (std::vector<std::string_view>{"BD", "AP", "ID", "CH"}));
  EXPECT_EQ(settings.front(), "DH");
}

} // namespace
