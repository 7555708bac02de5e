#pragma once
// The About box: title, author and date, the record capacity, and an OK button.

#include <string_view>

namespace ui {

void show_about();
// A push button: a bevelled panel with its label centred; "&" before the label underlines
// its first letter.
void push_button(std::string_view label, int x1, int y1, int x2, int y2, int face);
// The attention signal, then waits until a key is read (and dropped) or a mouse button is down.
void wait_any_input();

}  // namespace ui
