#pragma once
// The modal dialogs: the alert box, the popup menu and the file selector.

#include <string>
#include <string_view>

namespace runtime {

// The picture beside an alert's lines.
enum class Icon { none = 0, information = 1, question = 2, stop = 3 };

// Where a popup menu goes: its top left corner at x, y, or centred on the screen.
enum class PopupPlace { at_xy = 0, centred = 2 };

// The alert box. In the text "|" splits the
// lines (16 at most), "\" makes the next character literal and "_" marks the next character as
// a hot letter; the buttons are split at "|" likewise. Enter chooses the default button (from
// 1), a hot letter (alone or with Alt) or a click chooses its button, Esc gives 0. The screen
// under the box is restored when it closes.
int alert(Icon icon, std::string_view text, int default_button, std::string_view buttons);

// The popup menu. `title_and_items` is split at "|": the first piece is the title, the others
// the items, "_" marking a hot letter. Placed with its top left corner at x, y of output window
// 0, or centred on the screen (x and y then unused). Arrows and Enter, a hot letter (alone or with
// Alt) or a click choose an item; Esc or a click outside dismiss it. Returns the item number
// counted from 1 after the title, or a value below 1 when dismissed. The screen under the menu
// is restored when it closes.
int popup_menu(std::string_view title_and_items, int x, int y, PopupPlace place);

// The file selector: a dialog titled `title` on the directory and mask of `path_with_mask`
// (such as "/home/ann/recipes/*.idx"), its name field holding `default_name`, selected.
// Returns the full path chosen; "" when cancelled; a path ending in "/" when no file name was
// given.
std::string select_file(std::string_view title, std::string_view path_with_mask,
                        std::string_view default_name);

}  // namespace runtime
