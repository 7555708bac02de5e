// Any text handed to the script parser: no crash, and either actions that stay within the
// script's lines or an error that names the line at fault.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/script.h"

namespace {

// Counts a last line that has no line feed, but no empty line after a final one: "a\nb" gives 2,
// "a\n" gives 1 and an empty text 0.
int count_lines(std::string_view text) {
  int lines = 0;
  for (std::size_t start = 0; start < text.size(); ++lines) {
    std::size_t end = text.find('\n', start);
    start = end == std::string_view::npos ? text.size() : end + 1;
  }
  return lines;
}

// The N of an error "line N: ...", or 0 when it does not start so.
int error_line(std::string_view error) {
  constexpr std::string_view prefix = "line ";
  if (error.substr(0, prefix.size()) != prefix) return 0;
  error.remove_prefix(prefix.size());
  int number = 0;
  // A number too large for an int is reported as a problem and gives 0. A minus sign is accepted,
  // so a negative number can be returned; the caller's range check refuses it.
  auto [end, problem] = std::from_chars(error.data(), error.data() + error.size(), number);
  if (problem != std::errc() || end == error.data()) return 0;
  std::string_view after(end, static_cast<std::size_t>(error.data() + error.size() - end));
  if (after.substr(0, 2) != ": " || after.size() == 2) return 0;
  return number;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int lines = count_lines(text);
  std::string error;
  std::optional<std::vector<platform::ScriptAction>> actions = platform::parse_script(text, error);
  if (!actions) {
    int line = error_line(error);
    // A malformed message, read as 0, fails here too. An empty text has 0 lines, so no error can
    // pass for it: the parser has to accept it.
    fuzz::require(line >= 1 && line <= lines, "an error starts \"line N: \" with N a line");
    return 0;
  }
  using Kind = platform::ScriptAction::Kind;
  // Starting at 1 also holds the first action to a real line. Later ones may share a line with the
  // action before but never go back.
  int previous_line = 1;
  for (const platform::ScriptAction& action : *actions) {
    fuzz::require(action.line >= previous_line && action.line <= lines,
                  "actions keep the order of their lines");
    previous_line = action.line;
    if (action.kind == Kind::click || action.kind == Kind::press) {
      fuzz::require(action.buttons == 1 || action.buttons == 2, "a button is left or right");
    }
    if (action.kind == Kind::wait || action.kind == Kind::wait_for_text) {
      fuzz::require(action.ticks >= 0, "no wait is negative");
    }
    if (action.kind == Kind::wait_for_text) {
      fuzz::require(action.text.find_first_not_of(' ') != std::string::npos &&
                        action.text.find('\n') == std::string::npos,
                    "a text waited for is more than blanks, on one line");
      // The search is for text_as_given, byte for byte, while the check above looks at text.
      fuzz::require(text.find(action.text_as_given) != std::string_view::npos,
                    "a text waited for is the script's own");
    }
    if (action.kind == Kind::shot) {
      auto blank = [](char c) { return c == ' ' || c == '\t'; };
      // The test for an empty name comes first because front() and back() need at least one
      // character.
      fuzz::require(!action.file.empty() && !blank(action.file.front()) &&
                        !blank(action.file.back()) && action.file.find('\n') == std::string::npos,
                    "a shot names a file, without the blanks around it");
    }
  }
  return 0;
}
