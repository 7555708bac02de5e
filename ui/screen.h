#pragma once
// The program's own drawing and signalling routines, used by nearly every command.
// Coordinates are pixels of output window 0.

#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

// The longest line the status and prompt boxes keep whole: the panel around it, bevel
// included, then still lies on the 640-pixel screen.
inline constexpr std::size_t widest_box_line = 77;

// The two lines of the status box.
struct StatusLines {
  std::string status_line1;
  std::string status_line2;
};

// Whether show_status draws the box's panel, or draws the lines again over what is there.
enum class Panel { drawn, left_as_is };

// Three tones of 3000 Hz, each to the next clock tick.
void sound_attention();
// Alert colours white on black, window colours black on light grey, and the work area cleared.
void reset_work_area();
// Graphic text centred on the 640-pixel screen at y.
void centre_text(int y, std::string_view text);
void bevel_frame(int x1, int y1, int x2, int y2);
void raised_panel(int x1, int y1, int x2, int y2, int face);
void button_panel(int x1, int y1, int x2, int y2, int face);
// The status box with the two lines; with Panel::left_as_is the lines are drawn again over
// what is there. Each line shows its first 77 characters at most, so that the box stays on the
// screen.
void show_status(const StatusLines& lines, Panel panel);
// The status box's second line made `text`, the box taken to show `shown` already: only the
// characters that change are drawn, and the screen is then as show_status(shown,
// Panel::left_as_is) would leave it, `shown` holding the new line.
void show_status_line2(StatusLines& shown, std::string text);
// Inverts the rectangle until the mouse buttons are let go (or pressed anew), then a moment
// more.
void press_feedback(int x1, int y1, int x2, int y2);

}  // namespace ui
