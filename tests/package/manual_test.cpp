// The manual page is the whole manual: whatever the program's help and each subcommand's help
// list has its place in it, and the actions and key names it gives a script are those the
// program takes.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/script.h"

namespace fs = std::filesystem;

namespace {

// The page's sections by their names, each the roff text from its .SH line to the next.
std::map<std::string, std::string> manual_sections() {
  std::ifstream in(fs::path(KELMAR_SOURCE_DIR) / "desktop" / "kelmar.1");
  std::map<std::string, std::string> sections;
  std::string name;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH ", 0) == 0) {
      name = line.substr(4);
      if (name.size() > 1 && name.front() == '"') name = name.substr(1, name.size() - 2);
      continue;
    }
    sections[name] += line + "\n";
  }
  return sections;
}

// The part of a section from the line that begins with `start` to the next .SS line.
std::string subsection(const std::string& section, const std::string& start) {
  std::size_t begin = section.find("\n" + start);
  if (section.rfind(start, 0) == 0) begin = 0;
  if (begin == std::string::npos) return "";
  std::size_t end = section.find("\n.SS ", begin + 1);
  return section.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// How the page writes a word: its hyphens as roff's \-.
std::string in_roff(const std::string& word) {
  std::string roff;
  for (char c : word) roff += c == '-' ? std::string("\\-") : std::string(1, c);
  return roff;
}

std::string output_of(const std::string& arguments) {
  std::string command = std::string(KELMAR_BINARY) + " " + arguments;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, got);
  }
  ::pclose(pipe);
  return out;
}

// The long options of a help's Options section.
std::vector<std::string> options_of(const std::string& help) {
  std::vector<std::string> options;
  std::istringstream lines(help.substr(help.find("\nOptions:\n") + 10));
  static const std::regex option_line("^  (-., |    )(--[a-z][a-z-]*)");
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    std::smatch match;
    if (std::regex_search(line, match, option_line)) options.push_back(match[2]);
  }
  return options;
}

std::vector<std::string> subcommands_of(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  or:  kelmar ", 0) == 0) {
      names.push_back(line.substr(14, line.find(' ', 14) - 14));
    }
  }
  return names;
}

// Whether a .TP paragraph of the section is tagged with the option (".B \-\-headless",
// ".BI \-\-printer= TARGET", ".BR \-h ", " \-\-help").
bool has_tag(const std::string& section, const std::string& option) {
  const std::string roff = in_roff(option);
  std::istringstream lines(section);
  bool tag_line = false;
  for (std::string line; std::getline(lines, line);) {
    if (tag_line) {
      std::size_t at = line.find(roff);
      const std::size_t after = at + roff.size();
      if (at != std::string::npos && (after == line.size() || line[after] == '=' ||
                                      line[after] == ' ' || line[after] == '"')) {
        return true;
      }
    }
    tag_line = line == ".TP";
  }
  return false;
}

TEST(Manual, EveryOptionOfTheHelpIsInTheOptionsSection) {
  const std::string options = manual_sections()["OPTIONS"];
  const std::vector<std::string> listed = options_of(output_of("--help"));
  ASSERT_GE(listed.size(), 10u);
  for (const std::string& option : listed) EXPECT_TRUE(has_tag(options, option)) << option;
}

TEST(Manual, EverySubcommandHasItsSynopsisItsPartWithItsOptionsAndItsExitStatus) {
  std::map<std::string, std::string> sections = manual_sections();
  const std::vector<std::string> subcommands = subcommands_of(output_of("--help"));
  ASSERT_GE(subcommands.size(), 4u);
  for (const std::string& name : subcommands) {
    SCOPED_TRACE(name);
    EXPECT_NE(sections["SYNOPSIS"].find(".B kelmar " + name + "\n"), std::string::npos);
    EXPECT_NE(sections["EXIT STATUS"].find(".B kelmar " + name + "\n"), std::string::npos);
    const std::string part = subsection(sections["SUBCOMMANDS"], ".SS \"" + name + " ");
    ASSERT_NE(part, "") << "no .SS \"" << name << " ...\" in SUBCOMMANDS";
    for (const std::string& option : options_of(output_of(name + " --help"))) {
      if (option == "--help") continue;
      EXPECT_TRUE(has_tag(part, option)) << option;
    }
  }
}

TEST(Manual, TheScriptsActionsAndKeyNamesAreThoseTheProgramTakes) {
  const std::string section = manual_sections()["HEADLESS SCRIPTS"];
  ASSERT_NE(section, "");
  const std::size_t example_start = section.find(".EX\n");
  const std::size_t example_end = section.find(".EE\n");
  ASSERT_NE(example_end, std::string::npos);
  std::string example = section.substr(example_start + 4, example_end - example_start - 4);
  for (std::size_t at; (at = example.find("\\-")) != std::string::npos;) example.erase(at, 1);
  std::string error;
  EXPECT_TRUE(platform::parse_script(example, error).has_value()) << error;
  // Each action the page describes is in its example, which the program takes.
  static const std::regex action_tag("\\n\\.BI? ([a-z]+)");
  const std::string actions = section.substr(0, section.find("\nThe key names"));
  for (std::sregex_iterator it(actions.begin(), actions.end(), action_tag), end; it != end; ++it) {
    const std::string verb = (*it)[1];
    EXPECT_NE(example.find("\n" + verb), std::string::npos) << verb << " is not in the example";
  }
  const std::string key_names = section.substr(section.find("\nThe key names"));
  for (std::string_view name : platform::key_names()) {
    const bool function_key =
        name.size() > 1 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1])) != 0;
    if (function_key) {
      EXPECT_NE(key_names.find(".BR F1 \" to \" F12"), std::string::npos);
    } else {
      EXPECT_TRUE(key_names.find("\n.BR " + std::string(name) + " ,\n") != std::string::npos ||
                  key_names.find("\n.B " + std::string(name) + "\n") != std::string::npos)
          << name;
    }
  }
}

}  // namespace
