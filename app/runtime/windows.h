#pragma once
// The window service: windows 1 to 4 over output window 0, each a frame of window elements
// around a work area that the program draws on. Opening a window makes it the current window:
// the drawing services of app/runtime/drawing.h then take coordinates of its work area and are
// clipped to it, until another window or output window 0 is selected. Whatever a window covers
// comes back when it moves, shrinks or closes.

#include <string_view>

#include "app/runtime/screen.h"

namespace runtime {

// The elements of a window's frame.
struct WindowElements {
  bool title_bar = false;  // with the close box at its left end
  bool close_box = false;
  bool minimise_box = false;  // at the right end of the title bar
  bool full_box = false;      // the rightmost box of the title bar
  bool information_line = false;
  bool vertical_scroll_bar = false;    // arrows, page areas and a slider
  bool horizontal_scroll_bar = false;  // likewise
  bool size_box = false;               // the bottom-right corner
};

// Opens window 1 to 4 with its frame at the rectangle (screen pixels) and the elements, on top
// of the windows already open, and makes it the current window; its work area is cleared to the
// window colour of interface slot 6. A window of that number that is open is closed first. A
// box asked for without the title bar brings the bar; the frame is kept on the screen as
// move_window and resize_window keep it. Numbers outside 1 to 4, here and below, and windows
// that are not open, are ignored.
void open_window(int window, Rect frame, WindowElements elements);
void set_window_title(int window, std::string_view title);
void set_window_information(int window, std::string_view text);
// Moves the frame's top left corner to x, y; resizes the frame to width x height, its top left
// corner kept. Frames are kept within the screen below the menu bar and at the smallest size
// that shows their elements. The work area's picture goes with the frame: a moved window needs
// no redrawing, a resized one keeps its top left part and shows the window colour elsewhere.
void move_window(int window, int x, int y);
void resize_window(int window, int width, int height);
void close_window(int window);
// Makes an open window the current window, brought to the top of the others with what it
// shows. runtime::select_output_window_0 goes back to output window 0, as closing the current
// window does.
void select_window(int window);

enum class Slider { vertical, horizontal };

// The sliders of the current window: position and size from 0 to 1000 (a value above 1000
// is taken as 1000, one below 0 as 0). The size is the slider's share of its bar.
void set_slider_position(Slider slider, int position);
void set_slider_size(Slider slider, int size);
int slider_position(Slider slider);

// The current window's frame and work area, in screen pixels; both are output window 0's work
// area while that is selected.
Rect window_frame();
Rect window_work_area();

enum class WindowEventKind {
  none,
  key,              // first: the key code
  work_area_click,  // a button pressed inside the current window's work area
  close_box,
  minimise_box,
  full_box,
  line_up,
  line_down,
  column_left,
  column_right,
  page_up,
  page_down,
  page_left,
  page_right,
  vertical_slider,    // dragged and let go: first is its new position, 0 to 1000
  horizontal_slider,  // likewise
  moved,              // the title bar dragged and let go: first, second are the new x and y
  sized,              // the size box dragged and let go: the new width and height
};

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::none;
  int first = 0;
  int second = 0;
};

// Returns within 10 clock ticks, with no event or with one event of the current window. A press
// is taken at once: on an arrow or a page area it is its event, on a box the event comes when
// the button is let go over the box. While a slider, the title bar or the size box is dragged,
// an outline follows the pointer; the event comes when the button is let go, with the values
// kept within the scale and the screen, and none when nothing moved. The slider itself stays
// where it was until the program sets it. F1 and clicks on the menu bar open the menus, whose
// choice is dropped; clicks on the information line and outside the window are not events. A
// press that is no event returns `none` with the buttons left to read (mouse_state shows a
// right press). Each notch of the mouse wheel over the work area gives three line_down (turned
// towards the user) or line_up events.
WindowEvent wait_event();

}  // namespace runtime
