#pragma once
// A framed list of menu items, one of them selected: the pull-downs of the menu bar, and popup
// menus. Its layout and selection are plain functions of the list; drawing is apart. Screen
// pixels throughout.

#include <vector>

#include "platform/dialogs/dialog_drawing.h"

namespace platform::dialog {

struct MenuItem {
  MarkedText text;
  bool separator = false;  // a line between groups of items, never selected nor chosen
};

struct MenuList {
  std::vector<MenuItem> items;
  int selected = -1;                // an item, -1 for none
  runtime::Rect area;               // the whole list, its frame included
  std::vector<runtime::Rect> rows;  // one for each item, inside the frame
};

inline constexpr int menu_frame_px = 1;
inline constexpr int menu_item_padding_px = 12;  // between the frame and an item's text
inline constexpr int menu_separator_height_px = 8;

// The items in a list whose top left corner is at (left, top), as wide as its widest text needs
// and at least smallest_width_px, but no wider than the screen; moved left as far as it must to
// stay on the screen. An item's row is char_height_px + 4 high, a separator's
// menu_separator_height_px. Nothing is selected.
MenuList lay_out_menu_list(std::vector<MenuItem> items, int left, int top, int smallest_width_px,
                           int char_height_px, int screen_width_px);

// The next item after `item` in the direction of `step` (1 down, -1 up) that is no separator,
// wrapping round; from -1 with step 1, the first. -1 when the list has none.
int next_selectable(const MenuList& list, int item, int step);

// The item that is no separator whose row holds the point; -1 for none.
int item_at(const MenuList& list, int x, int y);

// The first item that is no separator with this hot letter (as letter_of_key gives it); -1 for
// none.
int item_of_hot_letter(const MenuList& list, char letter);

// The frame and every item; the selected one in swapped colours.
void draw_menu_list(Framebuffer& screen, const MenuList& list, Colours colours, int char_height_px);

// One item's row, in swapped colours when it is the selected one.
void draw_menu_item(Framebuffer& screen, const MenuList& list, int item, Colours colours,
                    int char_height_px);

}  // namespace platform::dialog
