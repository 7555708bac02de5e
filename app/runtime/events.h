#pragma once
// The menu bar and the event step.

#include <string>
#include <vector>

namespace runtime {

// Installs the menu bar from an entry list: for each menu a title, its entries and "";
// a second "" ends the bar. "_" marks the hot letter of an entry, an entry beginning "~" is
// a separator. The bar is drawn at once in the colours of slot 0, its menus in those of slot 1.
void install_menu_bar(const std::vector<std::string>& entries);

using MenuHandler = void (*)(int entry_index);
using KeyHandler = void (*)(int key_code);
using ButtonHandler = void (*)();

// The handlers that event_step calls.
void set_event_handlers(MenuHandler on_menu, KeyHandler on_key, ButtonHandler on_button);

// A file dropped on the window (the first file of the drop, a folder never), by its path.
using DropHandler = void (*)(const std::string& path);
void set_drop_handler(DropHandler on_drop);

// Takes at most one event and hands it to its handler: a menu entry chosen in the bar (F1 or
// a click on a title opens a menu), a key (scan code x 256 + character code), a mouse button
// pressed off the bar, or a file dropped on the window (one dropped while a command ran
// waits for the next step). Returns at once when there is no event, having given the
// processor to the system for a moment.
void event_step();

}  // namespace runtime
