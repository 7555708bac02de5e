#pragma once
// The program's own screen: the interface colours, the menu bar and the pointer, as start-up
// builds them and as the program puts them back when it comes back from another program (a
// utility, the command interpreter).

#include "app/runtime.h"

namespace app {

// The interface colour slots of the menu bar, menus, popups, alerts and windows, as start-up
// sets them.
void set_interface_colour_slots();
// Fills the menu entry list from the menu definition and installs the menu bar.
void build_menu();

// The screen in that mode with the interface colours, the menu bar, the pointing hand and
// output window 0, its work area not yet cleared: start-up loads the default index over it.
void build_program_screen(runtime::ScreenMode mode);
// The program's screen as a command finds it: built in that mode and the work area cleared.
// The event handlers stay as start-up registered them.
void restore_program_screen(runtime::ScreenMode mode);

}  // namespace app
