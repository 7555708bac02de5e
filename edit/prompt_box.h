#pragma once
// The prompt box: three centred lines over one line of input.

#include <string>

namespace edit {

// Shows ui::texts' status_line1, status_line2 and prompt_line3 (each its first 77 characters at
// most) in a panel wide enough for them and for the editor field, then runs edit_line there with
// the caller's edit_prefix, max_len, char_filter and edit_text (it sets edit_x and edit_y itself).
// Returns the text typed; "" when the user gave none.
std::string prompt_input();

}  // namespace edit
