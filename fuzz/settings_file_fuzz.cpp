// Any text as the settings file: no crash; each problem names a line of the text; the printer
// target read is a value of one of its lines, without blanks around it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> problems;
  platform::SavedSettings read = platform::read_settings_text(text, "s", problems);
  std::size_t lines = 0;
  for (std::size_t start = 0; start < text.size(); ++lines) {
    std::size_t end = text.find('\n', start);
    start = end == std::string_view::npos ? text.size() : end + 1;
  }
  for (const std::string& problem : problems) {
    fuzz::require(problem.starts_with("s:"), "a problem names the file");
    std::size_t number = std::stoul(problem.substr(2));
    fuzz::require(number >= 1 && number <= lines, "a problem names a line of the text");
  }
  const std::string& target = read.printer_target;
  if (!target.empty()) {
    fuzz::require(text.find(target) != std::string_view::npos, "the target comes from the text");
    fuzz::require(target.front() != ' ' && target.back() != ' ', "the target is trimmed");
  }
  return 0;
}
