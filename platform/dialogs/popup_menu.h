#pragma once
// The popup menu of runtime::popup_menu: a title band over a menu list, the list shared with
// the pull-downs of the menu bar.

#include <string_view>

#include "app/runtime/dialogs.h"
#include "platform/machine.h"

namespace platform {

// Runs the popup menu until an item is chosen or it is dismissed. Its top left corner is at x,
// y of output window 0 (below the menu bar), or it is centred on the screen, as `place` says; it
// is moved as far as it must to stay on the screen. Returns the item chosen, from 1, or 0 when
// dismissed.
int run_popup_menu(Machine& machine, std::string_view title_and_items, int x, int y,
                   runtime::PopupPlace place);

}  // namespace platform
