#include <cstdlib>
#include <limits>

#include "platform/machine.h"
#include "platform/text/whole_number.h"

namespace platform {
std::optional<Options> parse_options(const std::vector<std::string>& arguments,
                                     std::string& error) {
  Options options;
  if (const char* printer = std::getenv("KELMAR_PRINTER")) options.printer_target = printer;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    auto value = [&]() -> const std::string* {
      if (i + 1 >= arguments.size()) {
        error = option + " needs a value";
        return nullptr;
      }
      return &arguments[++i];
    };
    if (option == "--headless") {
      options.headless = true;
    } else if (option == "--no-mouse") {
      options.mouse = false;
    } else if (option == "--script" || option == "--screenshot" || option == "--sound-log" ||
               option == "--printer") {
      const std::string* text = value();
      if (text == nullptr) return std::nullopt;
      if (option == "--script") options.script_path = *text;
      if (option == "--screenshot") options.screenshot_path = *text;
      if (option == "--sound-log") options.sound_log_path = *text;
      if (option == "--printer") options.printer_target = *text;
    } else if (option == "--memory" || option == "--adapter") {
      const std::string* text = value();
      if (text == nullptr) return std::nullopt;
      std::int64_t largest = option == "--adapter" ? std::numeric_limits<int>::max()
                                                   : std::numeric_limits<std::int64_t>::max();
      std::optional<std::int64_t> number = text::read_whole_number(*text, 0, largest);
      if (!number) {
        error = option + " needs a whole number, not \"" + *text + "\"";
        return std::nullopt;
      }
      if (option == "--memory") options.memory_bytes = *number;
      if (option == "--adapter") options.adapter_class = static_cast<int>(*number);
    } else {
      error = "unknown option \"" + option + "\"";
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace platform
