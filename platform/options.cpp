#include "platform/options.h"

#include <CLI/CLI.hpp>
#include <limits>

#include "platform/text/whole_number.h"

namespace platform {
namespace {

constexpr const char* version_text = "kelmar 3.3\n";

std::string one_line(std::string text) {
  for (char& character : text) {
    if (character == '\n') character = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

CommandLine usage_error(const std::string& message) {
  CommandLine line;
  line.action = CommandLineAction::usage_error;
  line.text = usage_error_text(message);
  return line;
}

}  // namespace

std::string usage_error_text(const std::string& message) {
  return "kelmar: " + one_line(message) + " (see kelmar --help)\n";
}

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine line;
  Options& options = line.options;
  std::string memory;
  std::string adapter;
  std::string scale;
  bool no_mouse = false;
  bool full_screen = false;

  CLI::App parser(
      "Kelmar v3.3, an index of where your recipes are printed.\n"
      "Starts in DIR (the current directory when none is given), which holds the\n"
      "index, kelmar.cfg and the printouts; or opens the index FILE, starting in its\n"
      "folder.",
      "kelmar");
  parser.get_formatter()->column_width(30);
  parser.footer("Without a window: kelmar export|import|find|list ... (kelmar SUBCOMMAND --help).");
  parser.set_help_flag("-h,--help", "show this help and exit");
  parser.set_version_flag("--version", std::string(version_text), "show the version and exit");
  // One place on the command line: only the file system tells a folder from a file.
  parser
      .add_option("DIR|FILE", line.start_path,
                  "the folder to start in, or an index file to open in place of kelmar.idx")
      ->type_name("");
  parser.add_flag("--collection", line.collection,
                  "start in your collection folder, $XDG_DATA_HOME/kelmar (a FILE wins)");
  parser.add_flag("--fullscreen", full_screen, "start full screen");
  parser.add_option("--scale", scale, "the picture in the window: sharp (filled) or integer")
      ->type_name("MODE");
  parser
      .add_option("--printer", options.printer_target,
                  "where printouts go: FILE, |COMMAND, pdf:FILE or pdf|COMMAND")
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

  // CLI11 wants the arguments in reverse order, the last first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    parser.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    line.action = CommandLineAction::show_text;
    line.text = parser.help();
    return line;
  } catch (const CLI::CallForVersion&) {
    line.action = CommandLineAction::show_text;
    line.text = version_text;
    return line;
  } catch (const CLI::ExtrasError& error) {
    std::vector<std::string> extras = parser.remaining();
    if (!extras.empty() && extras.front().starts_with("-")) {
      return usage_error("unknown option " + extras.front());
    }
    return usage_error(extras.empty() ? error.what()
                                      : "one folder or file only, not also " + extras.front());
  } catch (const CLI::ParseError& error) {
    return usage_error(error.what());
  }

  options.mouse = !no_mouse;
  if (full_screen) options.window.start = WindowStart::full_screen;
  if (parser.count("--scale") != 0) {
    line.scale = picture_scale_of(scale);
    if (!line.scale) return usage_error("--scale needs sharp or integer, not \"" + scale + "\"");
  }
  if (parser.count("--printer") != 0 && options.printer_target.empty()) {
    return usage_error("--printer needs a target");
  }
  for (const char* name : {"--script", "--screenshot", "--sound-log"}) {
    if (parser.count(name) != 0 && parser[name]->as<std::string>().empty()) {
      return usage_error(std::string(name) + " needs a file name");
    }
  }
  if (parser.count("DIR|FILE") != 0 && line.start_path.empty()) {
    return usage_error("the folder or file to start in has an empty name");
  }
  struct Number {
    const char* name;
    const std::string& text;
    std::int64_t largest;
  };
  for (const Number& number : {Number{"--memory", memory, std::numeric_limits<std::int64_t>::max()},
                               Number{"--adapter", adapter, std::numeric_limits<int>::max()}}) {
    if (parser.count(number.name) == 0) continue;
    std::optional<std::int64_t> value = text::read_whole_number(number.text, 0, number.largest);
    if (!value) {
      return usage_error(std::string(number.name) + " needs a whole number, not \"" + number.text +
                         "\"");
    }
    if (number.name == std::string_view("--memory")) options.memory_bytes = *value;
    if (number.name == std::string_view("--adapter"))
      options.adapter_class = static_cast<int>(*value);
  }
  return line;
}

}  // namespace platform
