#pragma once
// The dialog services: the menu bar with its pull-down menus, and the alert box. Each runs in
// the dialogs' modal loop until the user has chosen, and puts back the screen under it.

#include <string>
#include <string_view>
#include <vector>

#include "app/runtime/dialogs.h"
#include "platform/machine.h"

namespace platform {

// Draws the menu bar of the installed entries on screen rows 0-19 in the colours of slot 0.
void draw_menu_bar(Machine& machine);

// The menu whose title lies under screen pixel x on the bar, counted from 0; -1 for none.
int menu_title_at(const Machine& machine, int x);

// Opens the menu numbered from 0 and runs the menus until an entry is chosen, giving its index
// in the installed entries, or until they are closed, giving -1.
int run_menus(Machine& machine, int first_menu);

// The alert box of runtime::alert.
int run_alert(Machine& machine, runtime::Icon icon, std::string_view text, int default_button,
              std::string_view buttons);

}  // namespace platform
