// The README, held to what the programs do: its rfsim quick start, read from README.md itself,
// runs as pasted and prints what the README shows; and its prerequisites are what CI installs.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "support/emulator.h"
#include "support/json_tool.h"
#include "testkit/run_program.h"

namespace {

std::string file_text(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);)
    lines.push_back(line);
  return lines;
}

// A command of the README ("$ " and the command line) and the lines it shows after it.
struct Command {
  std::string line;
  std::vector<std::string> shown;
};

// The commands in the fenced blocks of the README's section `heading`.
std::vector<Command> commands_in(const std::string& readme, const std::string& heading) {
  std::vector<Command> commands;
  bool in_section = false;
  bool in_block = false;
  for (const std::string& line : lines_of(readme)) {
    if (line.rfind("## ", 0) == 0) in_section = line == heading;
    if (!in_section) continue;
    if (line.rfind("```", 0) == 0) {
      in_block = !in_block;
    } else if (in_block && line.rfind("$ ", 0) == 0) {
      commands.push_back({line.substr(2), {}});
    } else if (in_block && !commands.empty() && commands.back().shown.empty() &&
               commands.back().line.ends_with("\\")) {
      // The command goes on on this line.
      commands.back().line += "\n" + line;
    } else if (in_block && !commands.empty()) {
      commands.back().shown.push_back(line);
    }
  }
  return commands;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// Output as a terminal shows it: CR LF as a line end, no blanks at the ends of lines.
std::string as_shown(const std::string& output) {
  std::string shown;
  for (std::string line : lines_of(replaced(output, "\r\n", "\n"))) {
    line.erase(line.find_last_not_of(' ') + 1);
    shown += line + "\n";
  }
  return shown;
}

// A folder as a new user's clone has it after the demo build: build/demo/bin/ holds the
// programs (these tests' own build, linked there), so that the README's commands run in it as
// written. Each run of the tests has its own.
std::string made_user_folder(const std::string& name) {
  const std::string path = testing::TempDir() + name + "-" + std::to_string(getpid());
  std::filesystem::create_directories(path + "/build/demo");
  std::error_code ignored;
  std::filesystem::create_directory_symlink(BIN_DIR, path + "/build/demo/bin", ignored);
  return path;
}

std::string user_folder() {
  static const std::string folder = made_user_folder("readme-user");
  return folder;
}

// `command` as a user runs it in their clone.
std::string in_user_folder(const std::string& command) {
  return "cd '" + user_folder() + "' && " + command;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return as_shown(text);
}

TEST(Readme, TheRfsimQuickStartRunsAsPastedAndPrintsWhatItShows) {
  const std::vector<Command> commands =
      commands_in(file_text(README_PATH), "## Quick start with rfsim");
  ASSERT_GE(commands.size(), 2U);
  // The link gets a name of its own, so that a user's /tmp/module0 is left alone.
  const std::string link = testing::TempDir() + "readme-module0-" + std::to_string(getpid());
  const auto here = [&link](const std::string& command) {
    return in_user_folder(replaced(command, "/tmp/module0", link));
  };

  // The first shell: the emulated module, until Ctrl-C.
  const Command& module = commands.front();
  ASSERT_EQ(module.line.rfind("build/demo/bin/rfsim ", 0), 0U) << module.line;
  test::Running rfsim(
      {"/bin/sh", "-c",
       "cd '" + user_folder() + "' && exec " + replaced(module.line, "/tmp/module0", link)});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(link) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(std::filesystem::exists(link)) << "rfsim made no link";

  // The second shell, one command after another.
  for (std::size_t i = 1; i < commands.size(); ++i) {
    // A person pastes the next command after the module's guard time (1 s) of silence, which
    // it needs before it takes "+++" again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const Command& command = commands[i];
    const test::RunResult run = test::run_program({"/bin/sh", "-c", here(command.line)});
    EXPECT_EQ(run.status, 0) << command.line << "\n" << run.err;
    // The tools write their JSON after the transcript: the two streams as a terminal shows them.
    EXPECT_EQ(as_shown(run.err + run.out), joined(command.shown)) << command.line;
    if (command.line.find("--json") != std::string::npos) {
      EXPECT_TRUE(test::parses_with_json_tool(run.out)) << command.line;
    }
  }

  rfsim.signal(SIGINT);
  const test::RunResult ended = rfsim.finish();
  EXPECT_EQ(ended.status, 0) << ended.err;
  ASSERT_EQ(module.shown.size(), 1U);
  EXPECT_EQ(module.shown[0].rfind("/dev/pts/", 0), 0U) << "the README shows a pseudo-terminal";
  EXPECT_EQ(ended.out.rfind("/dev/pts/", 0), 0U) << ended.out;
  EXPECT_FALSE(std::filesystem::exists(link)) << "rfsim removes its link at the end";
}

// The lines of the fenced shell blocks of the README, each with the heading of its section.
std::vector<std::pair<std::string, std::string>> shell_lines(const std::string& readme) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::string heading;
  bool in_block = false;
  for (const std::string& line : lines_of(readme)) {
    if (line.rfind("## ", 0) == 0) heading = line;
    if (line.rfind("```", 0) == 0) {
      in_block = line == "```sh";
    } else if (in_block) {
      lines.emplace_back(heading, line);
    }
  }
  return lines;
}

bool is_crontab_entry(const std::string& line) {
  return !line.empty() &&
         (std::isdigit(static_cast<unsigned char>(line[0])) != 0 || line[0] == '*');
}

// Whether `command` names a tool bare: its name, not after a '/' or inside a longer word.
bool names_a_tool_bare(const std::string& command) {
  const auto word_part = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
  };
  for (const char* tool : {"rfquery", "rfconfig", "rfsend", "rfsim", "rfnet"}) {
    const std::string name = tool;
    for (std::size_t at = command.find(name); at != std::string::npos;
         at = command.find(name, at + 1)) {
      const bool starts = at == 0 || (command[at - 1] != '/' && !word_part(command[at - 1]));
      const std::size_t end = at + name.size();
      const bool ends = end == command.size() || !word_part(command[end]);
      if (starts && ends) return true;
    }
  }
  return false;
}

// The commands of the README's shell blocks name the tools one way, as the demo built them:
// a reader copies them from one section to the next. A crontab entry names the installed ones.
// (No std::regex: GCC warns inside it under the sanitizers.)
TEST(Readme, ShellBlocksNameTheToolsAsTheDemoBuiltThem) {
  for (const auto& [heading, line] : shell_lines(file_text(README_PATH))) {
    const std::string command = line.substr(0, line.find("  #"));
    if (is_crontab_entry(command)) continue;
    EXPECT_FALSE(names_a_tool_bare(command))
        << heading << ": a tool not named as build/demo/bin/NAME in\n"
        << line;
  }
}

// So do the commands that a block of output shows after its "$ ": a reader pastes them too.
TEST(Readme, CommandsShownWithTheirOutputNameTheToolsAsTheDemoBuiltThem) {
  std::string heading;
  bool in_block = false;
  for (const std::string& line : lines_of(file_text(README_PATH))) {
    if (line.rfind("## ", 0) == 0) heading = line;
    if (line.rfind("```", 0) == 0) {
      in_block = !in_block;
    } else if (in_block && line.rfind("$ ", 0) == 0) {
      EXPECT_FALSE(names_a_tool_bare(line.substr(2, line.find("  #") - 2)))
          << heading << ": a tool not named as build/demo/bin/NAME in\n"
          << line;
    }
  }
}

// A section of the README whose commands run against a module as they stand, USB0 being the
// module, and print on standard output what the README shows after each.
struct Section {
  const char* name;
  const char* heading;
  rfsim::Settings module;
  bool with_transcript = false; ///< what it shows is the transcript too, not standard output alone
};

rfsim::Settings with(int ap, int bd, int nodes) {
  rfsim::Settings settings;
  settings.ap = ap;
  settings.bd = bd;
  settings.nodes = nodes;
  return settings;
}

class ReadmeSection : public testing::TestWithParam<Section> {};

TEST_P(ReadmeSection, RunsAsShownAgainstAModule) {
  const std::vector<Command> commands = commands_in(file_text(README_PATH), GetParam().heading);
  ASSERT_FALSE(commands.empty());
  test::Emulator module(GetParam().module);
  for (const Command& command : commands) {
    if (command.line.find("| jq") != std::string::npos &&
        test::run_program({"/bin/sh", "-c", "command -v jq"}).status != 0) {
      GTEST_SKIP() << "no jq here";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1200)); // the module's guard time
    const std::string line = in_user_folder(replaced(command.line, "USB0", module.port()));
    const test::RunResult run = test::run_program({"/bin/sh", "-c", line});
    EXPECT_EQ(run.status, 0) << command.line << "\n" << run.err;
    // A command shown with nothing after it: the README shows no output of it.
    if (command.shown.empty()) continue;
    const std::string output = GetParam().with_transcript ? run.err + run.out : run.out;
    EXPECT_EQ(as_shown(output), joined(command.shown)) << command.line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sections, ReadmeSection,
    testing::Values(Section{"QuickStartWithAModule", "## Quick start with a module", with(0, 3, 0),
                            true},
                    Section{"ApiMode", "## API mode", with(0, 3, 0)},
                    Section{"OverTheAir", "## Over the air", with(1, 7, 1)},
                    Section{"Json", "## JSON", with(0, 3, 0)}),
    [](const testing::TestParamInfo<Section>& param) { return std::string(param.param.name); });

// The Profiles section's commands run as shown against a module, and its cron line tells
// drift from a failure: "drifted" for status 1 alone.
TEST(Readme, TheProfilesCommandsRunAndTheCronLineTellsDriftFromFailure) {
  const std::string readme = file_text(README_PATH);
  const std::vector<Command> commands = commands_in(readme, "## Profiles");
  ASSERT_EQ(commands.size(), 3U);
  std::string cron;
  for (const auto& [heading, line] : shell_lines(readme)) {
    if (heading == "## Profiles" && is_crontab_entry(line)) cron = line;
  }
  ASSERT_EQ(cron.rfind("0 6 * * * ", 0), 0U) << cron;
  cron = cron.substr(std::string("0 6 * * * ").size());
  // A module that takes frames too, with a network for --remote all.
  rfsim::Settings settings;
  settings.ap = 1;
  settings.nodes = 2;
  test::Emulator module(settings);
  const std::string dir = made_user_folder("readme-profiles");
  const auto here = [&](std::string command, const std::string& port) {
    command = replaced(command, "/etc/rftools/kitchen.json", dir + "/kitchen.json");
    return "cd '" + dir + "' && " + replaced(command, "USB0", port);
  };
  for (const Command& command : commands) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200)); // the module's guard time
    const test::RunResult run =
        test::run_program({"/bin/sh", "-c", here(command.line, module.port())});
    EXPECT_EQ(run.status, 0) << command.line << "\n" << run.err;
  }
  EXPECT_TRUE(std::filesystem::exists(dir + "/kitchen.json"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/nodes/0013A20040B00002.json"));
  // The tools as cron finds them installed: on its PATH.
  const std::string installed = "PATH='" + std::string(BIN_DIR) + "':/usr/bin:/bin; ";
  const auto cron_run = [&](const std::string& port) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    return test::run_program({"/bin/sh", "-c", installed + here(cron, port)}).out;
  };
  EXPECT_EQ(cron_run(module.port()), "");
  EXPECT_EQ(cron_run(dir + "/no-such-port"), "kitchen module not checked: status 255\n");
  ASSERT_EQ(test::run_program({RFSEND_PATH, "--wait", module.port(), "3", "atpl2"}).status, 0);
  EXPECT_EQ(cron_run(module.port()), "pl: \"2\" -> \"4\"\nkitchen module drifted\n");
  std::filesystem::remove_all(dir);
}

// The packages of `need="$need NAME"` lines in .ci/run, from its first comment to the line
// that starts CI's own tools.
std::set<std::string> ci_prerequisites(const std::string& script) {
  std::set<std::string> packages;
  for (const std::string& line : lines_of(script)) {
    if (line.rfind("# Then what CI itself runs", 0) == 0) break;
    const std::size_t at = line.find("need=\"$need ");
    if (at != std::string::npos) {
      const std::size_t start = at + std::string("need=\"$need ").size();
      packages.insert(line.substr(start, line.find('"', start) - start));
    }
  }
  return packages;
}

TEST(Readme, ListsThePrerequisitesThatCiInstalls) {
  const std::string readme = file_text(README_PATH);
  const std::string install = "sudo apt-get install ";
  const std::size_t start = readme.find(install);
  ASSERT_NE(start, std::string::npos);
  ASSERT_LT(start, readme.find("```")) << "the prerequisites come before the first command";
  const std::size_t from = start + install.size();
  std::istringstream words(readme.substr(from, readme.find('`', from) - from));
  std::set<std::string> packages;
  for (std::string word; words >> word;)
    packages.insert(word);
  EXPECT_EQ(packages, ci_prerequisites(file_text(CI_RUN_PATH)));
}

// The README's section `title` ("## Install"), to the next of its level or above.
std::string readme_section(const std::string& readme, const std::string& title) {
  const std::size_t start = readme.find("\n" + title + "\n");
  EXPECT_NE(start, std::string::npos) << title;
  if (start == std::string::npos) return "";
  const std::size_t end = readme.find("\n## ", start + 1);
  return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Words as the README wraps them: each run of blanks and line ends as one blank.
std::string unwrapped(const std::string& text) {
  std::string words;
  for (const char ch : text) {
    const char blank = ch == '\n' ? ' ' : ch;
    if (blank != ' ' || words.empty() || words.back() != ' ') words += blank;
  }
  return words;
}

// The three shells' completions are installed (tests/install_test.sh): the README says where,
// and how zsh finds them under a prefix outside its own fpath.
TEST(Readme, InstallAndDevelopmentNameTheCompletionOfEachShell) {
  const std::string readme = file_text(README_PATH);
  const std::string install = unwrapped(readme_section(readme, "## Install"));
  for (const char* words :
       {"share/bash-completion/completions", "share/zsh/site-functions",
        "share/zsh/vendor-completions", "share/fish/vendor_completions.d",
        "fpath=(~/.local/share/zsh/site-functions $fpath)", "before compinit", "~/.zshrc"}) {
    EXPECT_NE(install.find(words), std::string::npos) << "Install lacks: " << words;
  }
  const std::string development = unwrapped(readme_section(readme, "## Development"));
  for (const char* words : {"bash, zsh and fish completion", "tests/completion_"})
    EXPECT_NE(development.find(words), std::string::npos) << "Development lacks: " << words;
}

} // namespace
