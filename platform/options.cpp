/*
 * Turns the command line into a CommandLine that says what to do: run with the options, show a
 * text, or report a usage error. CLI11 splits the words, then the checks after it settle what the
 * parser leaves open, and the first mistake found decides the message. Mistakes come back as a
 * result, not as an exception or an exit. The printer variable is applied in a second step,
 * take_printer_variable, which needs the parsed line because the command line goes first.
 */
#include "platform/options.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/whole_number.h"

namespace platform {
namespace {

CommandLine usage_error(const std::string& message) {
  // Starts from a fresh line, so options read before the mistake are dropped.
  CommandLine line;
  line.action = CommandLineAction::usage_error;
  line.text = command_line::usage_error_text(command_line::program_name, message);
  return line;
}

// A word given as the folder that is no folder or file but a slip for a subcommand's name.
std::optional<std::string> subcommand_meant(
    const std::string& word, const std::vector<command_line::SubcommandSummary>& subcommands) {
  std::vector<std::string> names;
  names.reserve(subcommands.size());
  for (const command_line::SubcommandSummary& subcommand : subcommands) {
    names.push_back(subcommand.name);
  }
  std::optional<std::string> name = command_line::close_name(word, names);
  std::error_code error;
  // Something on disk with that very name wins over the guess. A failed lookup counts as not
  // existing, since the error code keeps it from throwing.
  if (!name || std::filesystem::exists(word, error)) return std::nullopt;
  return "'" + word + "' is not a folder, a file or a subcommand; did you mean '" + *name + "'?";
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments,
                               const std::vector<command_line::SubcommandSummary>& subcommands) {
  CommandLine line;
  Options& options = line.options;
  // These three are taken as text, so that the checks after parsing can quote the given word in
  // their own messages.
  std::string memory;
  std::string adapter;
  std::string scale;
  bool no_mouse = false;
  bool full_screen = false;

  // The arguments must come without the program's own name, which a parse from a vector would take
  // for the folder.
  CLI::App parser(
      "keep an index of where your recipes are printed, in a window of its own.\n"
      "Kelmar starts in DIR, or in the current folder when none is given: the folder that "
      "holds the index kelmar.idx, kelmar.cfg and the printouts. Given an index FILE, it "
      "starts in the file's folder and opens the file in place of kelmar.idx.",
      std::string(command_line::program_name));
  command_line::set_up_parser(parser);
  parser.set_version_flag("--version", command_line::version_text(),
                          "output version information and exit");
  parser.footer(
      "Exit status: 0 when the program ends, 1 when no window can be opened, 2 for a mistake on "
      "the command line, a folder that cannot be entered, a file that cannot be opened or a "
      "script that cannot be read.");
  // One place on the command line: only the file system tells a folder from a file.
  parser.add_option("DIR|FILE", line.start_path,
                    "the folder to start in, or an index file to open in place of kelmar.idx");
  parser.add_flag("--collection", line.collection,
                  "start in your collection, $XDG_DATA_HOME/kelmar (a FILE given wins)");
  parser
      .add_option("--printer", options.printer_target,
                  "where printouts go: FILE, |COMMAND, pdf:FILE, pdf|COMMAND, cups:QUEUE or "
                  "cups-raw:QUEUE")
      ->type_name("TARGET");
  parser.add_flag("--headless", options.headless, "run with no window, on a virtual clock");
  parser.add_option("--script", options.script_path, "take the input from FILE")->type_name("FILE");
  parser
      .add_option("--screenshot", options.screenshot_path, "write a PNG of the screen at the end")
      ->type_name("FILE");
  parser.add_option("--sound-log", options.sound_log_path, "append a line for each bell and tone")
      ->type_name("FILE");
  parser.add_option("--memory", memory, "the free memory for the record capacity")
      ->type_name("BYTES");
  parser.add_option("--adapter", adapter, "answer this display adapter class (3: EGA)")
      ->type_name("CLASS");
  parser.add_flag("--no-mouse", no_mouse, "answer that no mouse is installed");
  parser.add_flag("--fullscreen", full_screen, "start full screen");
  parser.add_option("--scale", scale, "how the picture fills the window: sharp or integer")
      ->type_name("MODE");

  // CLI11 wants the arguments in reverse order, the last first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  // Help and version reach us as exceptions derived from ParseError, so their handlers must stand
  // before the general one, or both would be reported as mistakes.
  try {
    parser.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    line.action = CommandLineAction::show_text;
    line.text = command_line::help_text(parser, subcommands);
    return line;
  } catch (const CLI::CallForVersion&) {
    line.action = CommandLineAction::show_text;
    line.text = command_line::version_text();
    return line;
  } catch (const CLI::ParseError& error) {
    // The start path can be filled already when the parser gives up, as when a second plain word
    // follows it. If the first was a slip for a subcommand, saying so helps more than the parser's
    // complaint about the rest.
    if (!line.start_path.empty()) {
      if (std::optional<std::string> meant = subcommand_meant(line.start_path, subcommands)) {
        return usage_error(*meant);
      }
    }
    return usage_error(command_line::usage_message(error, parser));
  }

  options.mouse = !no_mouse;
  // Without the flag the window keeps its default start.
  if (full_screen) options.window.start = WindowStart::full_screen;
  // The count tells an option that was not given from one given an empty value; when it is absent,
  // line.scale stays unset.
  if (parser.count("--scale") != 0) {
    line.scale = picture_scale_of(scale);
    if (!line.scale) return usage_error("--scale needs sharp or integer, not '" + scale + "'");
  }
  if (parser.count("DIR|FILE") != 0) {
    if (std::optional<std::string> meant = subcommand_meant(line.start_path, subcommands)) {
      return usage_error(*meant);
    }
  }
  options.printer_target = printer_target_of(options.printer_target);
  // A target of blanks is empty after trimming and is refused here, while an absent option stays
  // empty and leaves room for the printer variable.
  if (parser.count("--printer") != 0 && options.printer_target.empty()) {
    return usage_error("--printer needs a TARGET");
  }
  for (const char* name : {"--script", "--screenshot", "--sound-log"}) {
    // The names must match those registered above, since get_option throws for an unknown one. The
    // type name completes the message: "--script needs a FILE".
    const CLI::Option* option = parser.get_option(name);
    if (option->count() != 0 && option->as<std::string>().empty()) {
      return usage_error(std::string(name) + " needs a " + option->get_type_name());
    }
  }
  if (parser.count("DIR|FILE") != 0 && line.start_path.empty()) {
    return usage_error("the folder or file to start in has an empty name");
  }
  struct Number {
    const char* name;
    // A reference, so the strings must outlive the loop, as the locals above do.
    const std::string& text;
    std::int64_t largest;
  };
  // The adapter's bound is the largest int, so the cast below loses nothing: 3000000000 is a usage
  // error for --adapter but fits --memory.
  for (const Number& number : {Number{"--memory", memory, std::numeric_limits<std::int64_t>::max()},
                               Number{"--adapter", adapter, std::numeric_limits<int>::max()}}) {
    if (parser.count(number.name) == 0) continue;
    std::optional<std::int64_t> value = read_whole_number(number.text, 0, number.largest);
    if (!value) {
      return usage_error(std::string(number.name) + " needs a whole number, not '" + number.text +
                         "'");
    }
    // Compared as a string_view, because == on two char pointers would compare addresses.
    if (number.name == std::string_view("--memory")) options.memory_bytes = *value;
    if (number.name == std::string_view("--adapter"))
      options.adapter_class = static_cast<int>(*value);
  }
  return line;
}

std::string usage_error_text(const std::string& message) {
  // Gives a mistake found after parsing the same form and program name as those found here.
  return command_line::usage_error_text(command_line::program_name, message);
}

std::string printer_target_of(std::string_view given) {
  const char* blanks = " \t\r\n";
  std::size_t first = given.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  // Blanks inside the target stay. For "  cups:a  " the first kept character is at 2 and the last
  // at 7, so 7 - 2 + 1 = 6 characters remain.
  return std::string(given.substr(first, given.find_last_not_of(blanks) - first + 1));
}

void take_printer_variable(CommandLine& line, const char* value) {
  // A target from the command line wins, and a line that shows a text or reports a mistake is left
  // as it is.
  if (line.action != CommandLineAction::run || !line.options.printer_target.empty()) return;
  if (value == nullptr) return;
  line.options.printer_target = printer_target_of(value);
  // An unset variable changes nothing, but one set to blanks replaces the whole line with a usage
  // error.
  if (line.options.printer_target.empty()) line = usage_error("KELMAR_PRINTER needs a TARGET");
}

}  // namespace platform
