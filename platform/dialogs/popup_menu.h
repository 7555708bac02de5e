#pragma once
// The popup menu of runtime::popup_menu: a title band over a menu list, the list shared with
// the pull-downs of the menu bar.

#include <string_view>

#include "platform/machine.h"

namespace platform {

// The popup menu of runtime::popup_menu: x, y in output window 0 (below the menu bar), or
// centred on the screen when mode is 2; kept on the screen either way. Returns the item chosen
// from 1, or 0 when dismissed.
int run_popup_menu(Machine& machine, std::string_view title_and_items, int x, int y, int mode);

}  // namespace platform
