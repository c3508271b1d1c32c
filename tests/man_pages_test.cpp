// The help pages and the man pages held to the programs: the exit statuses that each tool can
// end with, the usage text's options line, rfconfig's refusal of a value with a line end and its
// BD, the line settings of a run, --list-ports, the lock files honoured, and the README's
// install of the completions; the lists of parameters in the man pages and the completions held
// to the catalog.

#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/exit_status.h"
#include "catalog/catalog.h"
#include "catalog/order.h"
#include "catalog/request.h"
#include "line/serial_link.h"
#include "support/emulator.h"
#include "support/line_settings.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;

std::string file_text(const std::string& path) {
  std::ifstream file(path);
  EXPECT_TRUE(file.good()) << path;
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The words of a macro line's arguments, quotes taken off.
std::vector<std::string> macro_arguments(const std::string& rest) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < rest.size()) {
    if (rest[at] == ' ') {
      ++at;
      continue;
    }
    if (rest[at] == '"') {
      const std::size_t end = rest.find('"', at + 1);
      words.push_back(rest.substr(at + 1, end - at - 1));
      at = end == std::string::npos ? rest.size() : end + 1;
    } else {
      const std::size_t end = std::min(rest.find(' ', at), rest.size());
      words.push_back(rest.substr(at, end - at));
      at = end;
    }
  }
  return words;
}

// What a reader of the man page source `troff` sees: the text of its lines run together with
// blanks, the font macros' arguments joined as troff joins them, escapes as the characters
// they print.
std::string plain(const std::string& troff) {
  std::string text;
  std::istringstream lines(troff);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] == '.') {
      const std::size_t blank = std::min(line.find(' '), line.size());
      const std::string macro = line.substr(1, blank - 1);
      const std::vector<std::string> words = macro_arguments(line.substr(blank));
      std::string joined;
      for (const std::string& word : words)
        joined += (macro.size() == 1 && !joined.empty() ? " " : "") + word;
      // Only the font macros print their arguments; the others shape the page.
      if (macro == "B" || macro == "I" || macro == "BR" || macro == "RB" || macro == "BI" ||
          macro == "IB" || macro == "IR" || macro == "RI") {
        line = joined;
      } else {
        line.clear();
      }
    }
    if (!line.empty()) text += line + ' ';
  }
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    if (next == '-' || next == 'e') {
      out += next == '-' ? '-' : '\\';
    } else if (next == '~') {
      out += ' ';
    } else if (next == 'f') {
      ++i; // a font change: \fB \fI \fR \fP
    } else if (next == '(') {
      const std::string name = text.substr(i + 1, 2);
      out += name == "aq" ? "'" : name == "dq" ? "\"" : "?";
      i += 2;
    } else if (next != '&') {
      out += next;
    }
  }
  // One blank for each run of blanks.
  std::string single;
  for (const char ch : out) {
    if (ch != ' ' || single.empty() || single.back() != ' ') single += ch;
  }
  return single;
}

// The source of section `name` of the man page source `troff`, to the next section.
std::string section(const std::string& troff, const std::string& name) {
  const std::size_t start = troff.find("\n.SH " + name + "\n");
  EXPECT_NE(start, std::string::npos) << "no section " << name;
  if (start == std::string::npos) return "";
  return troff.substr(start, troff.find("\n.SH ", start + 1) - start);
}

std::string lower(std::string text) {
  for (char& ch : text)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

struct Tool {
  const char* name;
  std::string program;
  std::string man; // the man page's source
};

const Tool tools[] = {{"rfquery", RFQUERY_PATH, MAN_SOURCE_DIR "/rfquery.1.in"},
                      {"rfconfig", RFCONFIG_PATH, MAN_SOURCE_DIR "/rfconfig.1.in"},
                      {"rfsend", RFSEND_PATH, MAN_SOURCE_DIR "/rfsend.1.in"}};

class ManPage : public testing::TestWithParam<Tool> {};

// The help page's table of exit statuses: each status with its text, the rows unwrapped.
std::map<std::string, std::string> help_statuses(const std::string& page) {
  std::map<std::string, std::string> rows;
  const std::size_t start = page.find("\nExit status:\n");
  EXPECT_NE(start, std::string::npos) << page;
  std::istringstream lines(page.substr(start + 14, page.find("\n\n", start + 1) - start - 14));
  std::string status;
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 7 && line[5] == ' ' && line[6] == ' ' && line.substr(0, 5) != "     ") {
      status = line.substr(line.find_first_not_of(' '), 5 - line.find_first_not_of(' '));
      status = status.substr(0, status.find(' '));
      rows[status] = line.substr(7);
    } else {
      rows[status] += ' ' + line.substr(line.find_first_not_of(' '));
    }
  }
  return rows;
}

// The man page's EXIT STATUS: each tag (0, 128+N, 255) with its paragraph as plain text.
std::map<std::string, std::string> man_statuses(const std::string& troff) {
  std::map<std::string, std::string> rows;
  std::istringstream lines(section(troff, "EXIT STATUS"));
  std::string status;
  std::string paragraph;
  bool tag_next = false;
  const auto keep = [&] {
    if (!status.empty()) rows[status] = plain(paragraph);
    paragraph.clear();
  };
  for (std::string line; std::getline(lines, line);) {
    if (line == ".TP") {
      keep();
      tag_next = true;
    } else if (tag_next) {
      status = plain(line);
      status.erase(std::remove(status.begin(), status.end(), ' '), status.end());
      tag_next = false;
    } else if (line == ".PP") {
      keep();
      status.clear();
    } else {
      paragraph += line + '\n';
    }
  }
  keep();
  return rows;
}

// What each status stands for, as exit_status.h says it, in words that both pages must use.
struct StatusMeaning {
  std::string status;
  std::vector<std::string> clauses;
};

std::vector<StatusMeaning> meanings(const std::string& tool) {
  std::vector<StatusMeaning> all = {
      {std::to_string(exit_completed), {"the run completed"}},
      {std::to_string(exit_usage), {"usage error", "nothing was sent"}},
      {std::to_string(exit_error_answer), {"--wait", "error"}},
      {std::to_string(exit_no_answer), {"--wait", "no answer within the timeout", "auto"}},
      {std::to_string(exit_signal_base) + "+N", {"signal", "after command mode was left"}},
      {std::to_string(exit_port_failure),
       {"could not be opened", "set up", "not a serial port", "in use", "lost",
        "the output could not be written"}},
  };
  if (tool == "rfconfig") {
    all.push_back({std::to_string(exit_refused), {"--check", "differs from the profile"}});
  }
  if (tool == "rfsend") {
    all.push_back({std::to_string(exit_refused),
                   {"refused", "over 511 characters", "--api", "no at command"}});
  }
  return all;
}

TEST_P(ManPage, AndTheHelpPageGiveEveryExitStatusWithWhatItMeans) {
  const test::RunResult run = run_program({GetParam().program, "--help"});
  ASSERT_EQ(run.status, 0);
  const std::map<std::string, std::string> help = help_statuses(run.out);
  const std::map<std::string, std::string> man = man_statuses(file_text(GetParam().man));
  std::vector<std::string> expected;
  for (const StatusMeaning& meaning : meanings(GetParam().name)) {
    expected.push_back(meaning.status);
    for (const std::string& clause : meaning.clauses) {
      EXPECT_NE(lower(help.count(meaning.status) ? help.at(meaning.status) : "").find(clause),
                std::string::npos)
          << "the help page's status " << meaning.status << " misses: " << clause;
      EXPECT_NE(lower(man.count(meaning.status) ? man.at(meaning.status) : "").find(clause),
                std::string::npos)
          << "the man page's status " << meaning.status << " misses: " << clause;
    }
  }
  std::sort(expected.begin(), expected.end());
  const auto statuses = [](const std::map<std::string, std::string>& rows) {
    std::vector<std::string> keys;
    for (const auto& [status, text] : rows)
      keys.push_back(status);
    return keys;
  };
  EXPECT_EQ(statuses(help), expected) << run.out;
  EXPECT_EQ(statuses(man), expected);
}

TEST_P(ManPage, QuotesTheUsageTextsOptionsLine) {
  const test::RunResult run = run_program({GetParam().program});
  ASSERT_EQ(run.status, 2);
  const std::size_t start = run.err.find("Options, anywhere:");
  ASSERT_NE(start, std::string::npos) << run.err;
  const std::string line = run.err.substr(start, run.err.find('\n', start) - start);
  EXPECT_NE(plain(file_text(GetParam().man)).find(line), std::string::npos)
      << "the man page lacks: " << line;
}

// The settings of the line during a run that the man pages name, each as the run has it.
struct LineSetting {
  const char* name;
  bool (*holds)(const termios&);
};

const LineSetting line_settings[] = {
    {"VMIN 1", [](const termios& t) { return t.c_cc[VMIN] == 1; }},
    {"VTIME 0", [](const termios& t) { return t.c_cc[VTIME] == 0; }},
    {"EXTPROC", [](const termios& t) { return (t.c_lflag & EXTPROC) == 0; }},
    {"CRTSCTS", [](const termios& t) { return (t.c_cflag & CRTSCTS) == 0; }},
    {"ICANON", [](const termios& t) { return (t.c_lflag & ICANON) == 0; }},
    {"ECHO", [](const termios& t) { return (t.c_lflag & ECHO) == 0; }},
    {"ISIG", [](const termios& t) { return (t.c_lflag & ISIG) == 0; }},
    {"OPOST", [](const termios& t) { return (t.c_oflag & OPOST) == 0; }},
    {"IXON", [](const termios& t) { return (t.c_iflag & IXON) == 0; }},
    {"IXOFF", [](const termios& t) { return (t.c_iflag & IXOFF) == 0; }},
    {"CLOCAL", [](const termios& t) { return (t.c_cflag & CLOCAL) != 0; }},
    {"ICRNL", [](const termios& t) { return (t.c_iflag & ICRNL) != 0; }},
    {"INLCR", [](const termios& t) { return (t.c_iflag & INLCR) == 0; }},
    {"IUCLC", [](const termios& t) { return (t.c_iflag & IUCLC) == 0; }},
    {"IGNCR", [](const termios& t) { return (t.c_iflag & IGNCR) == 0; }},
    {"IGNBRK", [](const termios& t) { return (t.c_iflag & IGNBRK) == 0; }},
};

TEST_P(ManPage, NamesEveryChangeToTheLineAsTheRunMakesIt) {
  Emulator module;
  // A line as another program might leave it: each of these the other way round.
  termios before = test::leave_port(module.port(), [](termios& t) {
    t.c_cc[VMIN] = 5;
    t.c_cc[VTIME] = 3;
    t.c_lflag |= EXTPROC | ICANON | ECHO | ISIG;
    t.c_cflag |= CRTSCTS;
    t.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
    t.c_oflag |= OPOST;
    t.c_iflag |= IXON | IXOFF | INLCR | IUCLC | IGNCR | IGNBRK;
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  });
  SerialLink link;
  link.path = module.port().c_str();
  link.speed = B9600;
  std::string error;
  ASSERT_TRUE(open_serial_link(link, error)) << error;
  termios during{};
  ASSERT_EQ(tcgetattr(link.port_fd, &during), 0);
  restore_serial_link(link);
  const std::string port = plain(section(file_text(GetParam().man), "THE PORT"));
  // A pseudo-terminal keeps 8 data bits whatever it is asked.
  EXPECT_EQ(during.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_NE(port.find("8 data bits, no parity, one stop bit (CS8)"), std::string::npos);
  for (const LineSetting& setting : line_settings) {
    EXPECT_FALSE(setting.holds(before)) << setting.name << " was so before the run";
    EXPECT_TRUE(setting.holds(during)) << setting.name;
    EXPECT_NE(port.find(setting.name), std::string::npos)
        << "THE PORT does not name " << setting.name;
  }
}

TEST_P(ManPage, SaysWhatListPortsListsAndHowANameIsQuoted) {
  const std::string options = plain(section(file_text(GetParam().man), "OPTIONS"));
  for (const char* words :
       {"character devices of a serial driver", "/dev/null", "in single quotes"})
    EXPECT_NE(options.find(words), std::string::npos) << "--list-ports: " << words;
}

TEST_P(ManPage, NamesTheLockFilesOfADeviceInASubfolderAndBehindALink) {
  const std::string port = plain(section(file_text(GetParam().man), "THE PORT"));
  for (const char* words : {"LCK..pts_30", "LCK..30", "/dev/pts/30", "points to"})
    EXPECT_NE(port.find(words), std::string::npos) << words;
}

INSTANTIATE_TEST_SUITE_P(Tools, ManPage, testing::ValuesIn(tools),
                         [](const testing::TestParamInfo<Tool>& tool) {
                           std::string name = tool.param.name;
                           name[0] = static_cast<char>(std::toupper(name[0]));
                           return name;
                         });

// The help page's row that starts with `left`, unwrapped.
std::string help_row(const std::string& page, const std::string& left) {
  const std::size_t start = page.find("\n" + left);
  EXPECT_NE(start, std::string::npos) << left << " in\n" << page;
  if (start == std::string::npos) return "";
  std::string row = page.substr(start + 1, page.find('\n', start + 1) - start - 1);
  for (std::size_t at = page.find('\n', start + 1); at != std::string::npos;) {
    const std::size_t end = page.find('\n', at + 1);
    const std::string next = page.substr(at + 1, end - at - 1);
    if (next.size() < 3 || next.substr(0, 3) != "   ") break;
    row += ' ' + next.substr(next.find_first_not_of(' '));
    at = end;
  }
  return row;
}

TEST(RfconfigManPage, SaysThatABitRateAsBdGoesOutAsItsMode) {
  const test::RunResult run = run_program({RFCONFIG_PATH, "--help"});
  ASSERT_EQ(run.status, 0);
  const std::string help = help_row(run.out, "  ID MY DL BD");
  const std::string arguments =
      plain(section(file_text(MAN_SOURCE_DIR "/rfconfig.1.in"), "ARGUMENTS"));
  for (const char* words :
       {"a bit rate such as 9600 goes out as its mode (atbd3)", "any other value as given"}) {
    EXPECT_NE(help.find(words), std::string::npos) << "the help page lacks: " << words << "\n"
                                                   << help;
    EXPECT_NE(arguments.find(words), std::string::npos) << "the man page lacks: " << words;
  }
}

TEST(RfconfigManPage, QuotesTheRefusalOfAValueWithALineEnd) {
  Emulator module;
  const test::RunResult run = run_program({RFCONFIG_PATH, module.port(), "1", "2\r\n", "3", "3"});
  EXPECT_EQ(run.status, exit_usage);
  const std::string message = "The value for my holds a line end - give each value on its own\n";
  ASSERT_EQ(run.err, message);
  EXPECT_EQ(module.wire(), "");
  const std::string statuses =
      plain(section(file_text(MAN_SOURCE_DIR "/rfconfig.1.in"), "EXIT STATUS"));
  EXPECT_NE(statuses.find("The value for name holds a line end - give each value on its own"),
            std::string::npos)
      << statuses;
}

// The parameters that the bold words of `troff` name, as a man page lists them: "d0 .. d8"
// is a range. Bold words that name no parameter (--save) are passed over.
std::vector<std::string> bold_parameters(const std::string& troff) {
  std::vector<std::string> words;
  std::istringstream lines(troff);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".B ", 0) != 0 && line.rfind(".BR ", 0) != 0) continue;
    // .B sets all its words in bold, .BR every other one, from the first.
    const bool alternate = line[2] == 'R';
    const std::vector<std::string> arguments = macro_arguments(line.substr(line.find(' ')));
    std::string text;
    for (std::size_t i = 0; i < arguments.size(); i += alternate ? 2 : 1)
      text += arguments[i] + ' ';
    for (const char* font : {"\\fR", "\\fB", "\\fI", "\\fP"}) {
      for (std::size_t at = text.find(font); at != std::string::npos; at = text.find(font))
        text.replace(at, 3, " ");
    }
    std::istringstream tokens(text);
    for (std::string token; tokens >> token;) {
      while (!token.empty() && (token.back() == ',' || token.back() == ';'))
        token.pop_back();
      if (token == ".." && !words.empty()) {
        std::string last = words.back();
        std::string end;
        tokens >> end;
        while (last[1] < end[1]) {
          ++last[1];
          words.push_back(last);
        }
      } else if (is_parameter_name(token)) {
        words.push_back(token);
      }
    }
  }
  return words;
}

// The part of `text` from the first `from` to the next `to`.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t start = text.find(from);
  EXPECT_NE(start, std::string::npos) << from;
  if (start == std::string::npos) return "";
  const std::size_t end = text.find(to, start);
  EXPECT_NE(end, std::string::npos) << to;
  return text.substr(start, end - start);
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The catalog's commands that `keep` picks, lower-case, in its order.
std::vector<std::string> catalog_names(bool (*keep)(std::string_view letters)) {
  std::vector<std::string> names;
  for (const CommandRow& row : command_rows()) {
    if (keep(row.letters)) names.push_back(lower_letters(row.letters));
  }
  return names;
}

TEST(RfqueryManPage, ListsWhatAProfileHoldsAsTheCatalogHasIt) {
  const std::string profiles = section(file_text(MAN_SOURCE_DIR "/rfquery.1.in"), "PROFILES");
  EXPECT_EQ(bold_parameters(between(profiles, "the module's identity", "then every setting")),
            catalog_names(is_identity));
  EXPECT_EQ(sorted(bold_parameters(between(profiles, "then every setting", "never the key"))),
            sorted(catalog_names(is_profile_setting)));
}

TEST(RfqueryManPage, ListsEveryParameterThatParamReads) {
  const std::string page = file_text(MAN_SOURCE_DIR "/rfquery.1.in");
  const std::string options = section(page, "OPTIONS");
  std::vector<std::string> named =
      bold_parameters(between(options, "that a read answers with its value", "are refused"));
  const std::vector<std::string> settings =
      bold_parameters(between(section(page, "PROFILES"), "then every setting", "never the key"));
  named.insert(named.end(), settings.begin(), settings.end());
  const std::vector<std::string> readable = catalog_names(is_readable);
  EXPECT_EQ(std::set<std::string>(named.begin(), named.end()),
            std::set<std::string>(readable.begin(), readable.end()));
}

TEST(RfsendManPage, SaysWhichReadsAnswerOneLineAsTheCatalogDoes) {
  // A read of any parameter of the catalog, and of a key, is whole on its first line; the page
  // names them by where rfquery(1) lists them, not by a list of its own that could fall behind.
  const std::string text = plain(file_text(MAN_SOURCE_DIR "/rfsend.1.in"));
  EXPECT_NE(text.find("a read of one of the module's own parameters (any that rfquery --param "
                      "reads, or the key KY or NK)"),
            std::string::npos);
  for (const char* letters : {"KY", "NK", "ID", "D5", "EA", "DB"})
    EXPECT_EQ(answer_shape(make_request(letters)), AnswerShape::one_line) << letters;
}

// Completion, held to the catalog: after --param each shell offers every parameter that a read
// may name, none that it may not.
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
  const std::vector<std::string> names = catalog_names(is_readable);
  const std::set<std::string> readable(names.begin(), names.end());
  for (const auto& list : lists)
    EXPECT_EQ(words_after(file_text(list.file), list.start, list.closing), readable) << list.file;
}

} // namespace
