#pragma once
// The modal dialogs: the alert box and the file selector.

#include <string>
#include <string_view>

namespace runtime {

// The alert box. Icon 0 none, 1 information, 2 question, 3 stop. In the text "|" splits the
// lines (16 at most), "\" makes the next character literal and "_" marks the next character as
// a hot letter; the buttons are split at "|" likewise. Enter chooses the default button (from
// 1), a hot letter (alone or with Alt) or a click chooses its button, Esc gives 0. The screen
// under the box is restored when it closes.
int alert(int icon, std::string_view text, int default_button, std::string_view buttons);

// The file selector: a dialog titled `title` on the directory and mask of `path_with_mask`
// (such as "/home/ann/recipes/*.idx"), its name field holding `default_name`, selected.
// Returns the full path chosen; "" when cancelled; a path ending in "/" when no file name was
// given.
std::string select_file(std::string_view title, std::string_view path_with_mask,
                        std::string_view default_name);

}  // namespace runtime
