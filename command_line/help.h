#pragma once
// The command line as GNU programs have it, for the program and each subcommand alike.
//
// A parser is a CLI::App named as the user types it ("kelmar", "kelmar export"), set up by
// set_up_parser. What its --help shows comes from it alone: the usage line from its options and
// operands, its description as the sentence of what it does, each option with its type name
// (`->type_name("FILE")`) and description, its footer (what the exit status says), and the
// manual at the end. Choices are checked by one_of, so that a wrong value reads as the others.

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace command_line {

inline constexpr std::string_view program_name = "kelmar";

// A subcommand as the program's own help lists it: its usage line and a line of what it does.
struct SubcommandSummary {
  std::string name;      // "export"
  std::string operands;  // "[OPTION]... INDEX [OUT]"
  std::string summary;   // the subcommand's description
};

// -h and --help, named and described as every help shows them.
void set_up_parser(CLI::App& parser);

// The whole --help of a parser; the program's own lists its subcommands too.
std::string help_text(const CLI::App& parser,
                      const std::vector<SubcommandSummary>& subcommands = {});

SubcommandSummary summary_of(const CLI::App& subcommand);

// The program's name and version, the copyright line and the licence.
std::string version_text();

// The two lines of every usage error: "COMMAND: MESSAGE" and where the help is.
std::string usage_error_text(std::string_view command, std::string_view message);

// What went wrong in a parse, in the words of the rest of the program's messages.
std::string usage_message(const CLI::ParseError& error, const CLI::App& parser);

// The value must be one of `values`; the message names them all.
CLI::Validator one_of(std::vector<std::string> values);

// The name among `names` that `word` is likely a slip of the keyboard for, if one is.
std::optional<std::string> close_name(std::string_view word, const std::vector<std::string>& names);

}  // namespace command_line
