#pragma once
// The prompt box: three centred lines over one line of input.

#include <cstdint>
#include <string>

#include "edit/line_editor.h"

namespace edit {

// What one prompt shows and asks for.
struct Prompt {
  std::string status_line1{};
  std::string status_line2{};
  std::string prompt_line3{};
  std::string edit_prefix{};
  std::int32_t max_len = 0;
  CharFilter char_filter = filter_any;
  std::string edit_text{};  // the initial text
};

// The editor field of the prompt's box: its prefix, length, filter and text, at the place the
// box gives it.
LineField prompt_field(const Prompt& prompt);

// Shows the prompt's three lines (each its first 77 characters at most) in a panel wide enough
// for them and for the editor field, then runs edit_line on prompt_field there. Returns the
// text typed; "" when the user gave none.
std::string prompt_input(const Prompt& prompt);

}  // namespace edit
