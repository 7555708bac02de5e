/*
 * Makes the texts that the command line prints: help, version and usage errors, the help and the
 * usage messages from what the CLI11 parser knows. help_text joins the usage lines, description,
 * option list, subcommand list and footer, and leaves the fitting of lines to wrapped.
 * usage_message rewords a parse error, and usage_error_text sets a message behind the command's
 * name. The functions keep no state between calls.
 */
#include "command_line/help.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace command_line {
namespace {

constexpr std::size_t line_width = 80;
// Where an option's description begins, as in the help of the GNU tools.
constexpr std::size_t description_column = 30;

// The words of `text` in lines no longer than `width`, each line after the first beginning
// with `indent` blanks; a word longer than a line stands alone on its own.
std::string wrapped(std::string_view text, std::size_t first_column, std::size_t indent) {
  std::string lines;
  // The caller has already filled the line up to first_column, so counting starts there and not at
  // 0.
  std::size_t column = first_column;
  bool line_has_a_word = false;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    // No word is left, only the blanks at the end of the text.
    if (end == at) break;
    std::string_view word = text.substr(at, end - at);
    // The 1 is the blank before the word. At column 77 a word of two letters ends at 80 and stays;
    // at column 78 it goes to the next line.
    if (line_has_a_word && column + 1 + word.size() > line_width) {
      lines += "\n" + std::string(indent, ' ');
      column = indent;
      line_has_a_word = false;
    }
    if (line_has_a_word) {
      lines += ' ';
      ++column;
    }
    lines += word;
    column += word.size();
    line_has_a_word = true;
    at = end;
  }
  return lines;
}

// Each line of `text` wrapped as a paragraph of its own.
std::string paragraphs(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // An empty line comes out as an empty line, so "a\n\nb" keeps its gap, while a line break at
    // the very end adds nothing.
    out += wrapped(line, 0, 0) + "\n";
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

std::string as_sentence(std::string text) {
  if (text.empty()) return text;
  // std::toupper is undefined for negative values, hence the cast to unsigned char first.
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (text.back() != '.') text += '.';
  return text;
}

// "a FILE", "an INDEX", "BYTES".
std::string with_article(const std::string& type) {
  // A final S counts as a plural and takes no article. The type must not be empty, as its first
  // letter is read below.
  if (type.size() > 1 && type.back() == 'S') return type;
  return (std::string_view("AEIOU").find(type.front()) != std::string_view::npos ? "an " : "a ") +
         type;
}

std::string type_name_of(const CLI::Option& option) {
  std::string type = option.get_type_name();
  // CLI11 puts the descriptions of validators after a colon; only the type before it is shown.
  // Without a colon the whole name stays.
  return type.substr(0, type.find(':'));
}

bool takes_a_value(const CLI::Option& option) {
  // A flag expects no values, so its maximum is 0.
  return option.get_expected_max() != 0;
}

// An operand's name, "..." after one that takes several; an option text given to it stands as
// it is written (the words of find and its INDEX, which one operand takes).
std::string operand_of(const CLI::Option& positional) {
  std::string name = positional.get_option_text();
  if (name.empty()) {
    name = positional.get_name();
    if (positional.get_items_expected_max() > 1) name += "...";
  }
  return positional.get_required() ? name : "[" + name + "]";
}

std::string operands_of(const CLI::App& parser) {
  std::string operands = "[OPTION]...";
  for (const CLI::Option* positional :
       parser.get_options([](const CLI::Option* option) { return option->get_positional(); })) {
    operands += " " + operand_of(*positional);
  }
  return operands;
}

std::string option_line(const CLI::Option& option) {
  std::string names = "  ";
  const std::vector<std::string>& short_names = option.get_snames();
  // Four blanks stand in for "-x, ", so that the long names line up.
  names += short_names.empty() ? "    " : "-" + short_names.front() + ", ";
  const std::vector<std::string>& long_names = option.get_lnames();
  names += long_names.empty() ? "" : "--" + long_names.front();
  if (takes_a_value(option)) names += "=" + type_name_of(option);
  names += "  ";
  // "  -o, --output=FILE  " has 21 characters and is filled up to 30. From 30 on, the last blank
  // becomes a line break and the description starts on the next line, at the same column.
  if (names.size() < description_column) {
    names.resize(description_column, ' ');
  } else {
    names.back() = '\n';
    names += std::string(description_column, ' ');
  }
  return names + wrapped(option.get_description(), description_column, description_column) + "\n";
}

// The options in the order given, -h, --help and --version last, as GNU programs list them.
std::string option_lines(const CLI::App& parser) {
  std::vector<const CLI::Option*> options =
      parser.get_options([](const CLI::Option* option) { return option->nonpositional(); });
  // A stable partition, unlike a plain one, keeps the order in which the options were added.
  std::stable_partition(options.begin(), options.end(), [&](const CLI::Option* option) {
    return option != parser.get_help_ptr() && option != parser.get_version_ptr();
  });
  std::string lines;
  for (const CLI::Option* option : options) lines += option_line(*option);
  return lines;
}

std::string subcommand_lines(const std::vector<SubcommandSummary>& subcommands) {
  std::size_t width = 0;
  for (const SubcommandSummary& subcommand : subcommands) {
    width = std::max(width, subcommand.name.size());
  }
  // Two blanks stand before the name and three after the longest one: with names of up to 6
  // letters the summaries start at column 11.
  const std::size_t column = 2 + width + 3;
  std::string lines;
  for (const SubcommandSummary& subcommand : subcommands) {
    std::string name = "  " + subcommand.name;
    name.resize(column, ' ');
    lines += name + wrapped(subcommand.summary, column, column) + "\n";
  }
  return lines;
}

std::string one_line(std::string text) {
  // Line breaks become blanks first, so that those at the end go with the trailing blanks.
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string listed(const std::vector<std::string>& values) {
  std::string list;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Three values give "a, b or c", two give "a or b", and one stands alone.
    if (i > 0) list += i + 1 == values.size() ? " or " : ", ";
    list += values[i];
  }
  return list;
}

// The optimal string alignment distance: letters put in, taken out, changed or swapped.
std::size_t slips_between(std::string_view a, std::string_view b) {
  // d[i][j] is the fewest slips between the first i letters of `a` and the first j of `b`. Row 0
  // and column 0 compare with an empty word, which costs one slip for each letter.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
      // Two neighbours swapped count as one slip: "fnid" is 1 away from "find", where two changed
      // letters would make 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

std::string lower_case(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

void set_up_parser(CLI::App& parser) {
  parser.set_help_flag("-h,--help", "display this help and exit");
}

std::string help_text(const CLI::App& parser, const std::vector<SubcommandSummary>& subcommands) {
  std::string text = "Usage: " + parser.get_name() + " " + operands_of(parser) + "\n";
  for (const SubcommandSummary& subcommand : subcommands) {
    text += "  or:  " + std::string(program_name) + " " + subcommand.name + " " +
            subcommand.operands + "\n";
  }
  text += paragraphs(as_sentence(parser.get_description()));
  text += "\nOptions:\n" + option_lines(parser);
  // A parser helped without summaries gets neither this list nor the "or:" lines above.
  if (!subcommands.empty()) {
    text += "\nSubcommands, on index files without a window (" + std::string(program_name) +
            " SUBCOMMAND --help):\n" + subcommand_lines(subcommands);
  }
  if (!parser.get_footer().empty()) text += "\n" + paragraphs(parser.get_footer());
  text += "\nFull documentation: man " + std::string(program_name) + "\n";
  return text;
}

SubcommandSummary summary_of(const CLI::App& subcommand) {
  const std::string& name = subcommand.get_name();
  // Takes the last word of the name: "tool find" gives "find". Without a blank, rfind gives npos,
  // and npos + 1 wraps to 0, which keeps the whole name.
  return {name.substr(name.rfind(' ') + 1), operands_of(subcommand), subcommand.get_description()};
}

std::string version_text() {
  // The version macro must be a string literal, since the compiler joins it to the literals beside
  // it.
  return std::string(program_name) +
         " " KELMAR_VERSION
         "\n"
         "Copyright (C) 2026 The Kelmar developers.\n"
         "License: proprietary; all rights reserved by the Kelmar developers.\n";
}

std::string usage_error_text(std::string_view command, std::string_view message) {
  const std::string name(command);
  return name + ": " + one_line(std::string(message)) + "\nTry '" + name +
         " --help' for more information.\n";
}

// The tests run from the most telling cause down. Several of them cut up the wording of CLI11's
// own messages; where the expected words are not found, the message falls through to the end and
// is shown as it is, on one line.
std::string usage_message(const CLI::ParseError& error, const CLI::App& parser) {
  const std::string what = error.what();
  // An unknown option comes first, whatever else it left missing.
  const std::vector<std::string> extras = parser.remaining();
  for (const std::string& word : extras) {
    // A lone "-" is not taken for an option. The value is cut off, so "--colour=red" is reported
    // as '--colour'.
    if (word.size() > 1 && word.front() == '-') {
      return "unknown option '" + word.substr(0, word.find('=')) + "'";
    }
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !extras.empty()) {
    return "extra operand '" + extras.front() + "'";
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // The option's name stands before the colon. For --output with the type FILE the result is
    // "--output needs a FILE".
    const std::string name = what.substr(0, what.find(':'));
    if (const CLI::Option* option = parser.get_option_no_throw(name)) {
      return name + " needs " + with_article(type_name_of(*option));
    }
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    const std::size_t end = what.find(" is required");
    if (end != std::string::npos) return "missing " + what.substr(0, end);
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    const std::size_t middle = what.find(" excludes ");
    if (middle != std::string::npos) {
      // 10 is the length of " excludes ": "--a excludes --b" becomes "--a and --b cannot go
      // together".
      return what.substr(0, middle) + " and " + what.substr(middle + 10) + " cannot go together";
    }
  }
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
    const std::size_t colon = what.find(": ");
    // Without the colon the name and the validator's text read as one sentence, which is why the
    // text from one_of begins with "must be".
    if (colon != std::string::npos) return what.substr(0, colon) + " " + what.substr(colon + 2);
  }
  return one_line(what);
}

// CLI11 takes an empty result as acceptance and other text as the error. The values are moved into
// the function, so the validator does not depend on the caller's list. Upper and lower case count
// as different.
CLI::Validator one_of(std::vector<std::string> values) {
  return CLI::Validator(
      [values = std::move(values)](std::string& value) -> std::string {
        if (std::find(values.begin(), values.end(), value) != values.end()) return "";
        return "must be " + listed(values) + ", not '" + value + "'";
      },
      "");
}

std::optional<std::string> close_name(std::string_view word,
                                      const std::vector<std::string>& names) {
  // Only the word is put in lower case; a capital in one of the names counts as a slip.
  const std::string lower = lower_case(word);
  std::optional<std::string> closest;
  // One more than the two slips allowed at most. A word of 5 letters may have 2 and one of 4 only
  // 1, while one of 2 letters must match exactly. Between names equally close the first in the
  // list wins.
  std::size_t fewest = 3;
  for (const std::string& name : names) {
    const std::size_t slips = slips_between(lower, name);
    // A word of a few letters is close to too much when two of them may be wrong.
    if (slips < fewest && 2 * slips < word.size()) {
      fewest = slips;
      closest = name;
    }
  }
  return closest;
}

}  // namespace command_line
