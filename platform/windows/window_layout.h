#pragma once
// Where the elements of a window's frame lie, and what lies under a point: pure geometry over
// the frame rectangle, its elements and the character height of the screen's mode. Screen
// pixels throughout.

#include "app/runtime/windows.h"
#include "platform/dialogs/scroll_bar.h"

namespace platform::windows {

inline constexpr int border_px = 1;  // the outline around the whole frame
inline constexpr int smallest_work_area_px = 16;

// The bars' heights follow the text they hold: the title bar and its square boxes are
// char_height_px + 4 high, the information line char_height_px + 2.
int title_bar_height_px(int char_height_px);
int information_line_height_px(int char_height_px);

// The elements as they are laid out: a box asked for without the title bar brings the bar.
runtime::WindowElements laid_out_elements(runtime::WindowElements elements);

struct WindowLayout {
  runtime::Rect frame;
  runtime::Rect title_bar;  // the whole bar, its boxes included; empty when there is none
  runtime::Rect close_box;  // at the bar's left end
  runtime::Rect minimise_box;
  runtime::Rect full_box;    // the rightmost box
  runtime::Rect title_text;  // the bar between its boxes
  runtime::Rect information_line;
  dialog::ScrollBar vertical;  // along the right side; its area empty when there is none
  dialog::ScrollBar horizontal;
  runtime::Rect size_box;  // the bottom-right corner
  runtime::Rect work_area;
};

WindowLayout lay_out_window(runtime::Rect frame, runtime::WindowElements elements,
                            int char_height_px);

struct FrameSize {
  int width = 0;
  int height = 0;
};

// The smallest frame that still shows every element whole and a work area of
// smallest_work_area_px each way.
FrameSize smallest_frame_size(runtime::WindowElements elements, int char_height_px);

// The frame kept within `bounds` (the screen below the menu bar): no smaller than `smallest`
// nor larger than the bounds, then moved in as little as it takes.
runtime::Rect kept_within(runtime::Rect frame, FrameSize smallest, runtime::Rect bounds);

// The frame with its top left corner kept and its size changed, within the bounds and no
// smaller than `smallest`.
runtime::Rect resized_within(runtime::Rect frame, FrameSize size, FrameSize smallest,
                             runtime::Rect bounds);

enum class WindowPart {
  none,  // off the frame
  border,
  title_bar,
  close_box,
  minimise_box,
  full_box,
  information_line,
  vertical_bar,
  horizontal_bar,
  size_box,
  work_area,
};

WindowPart part_at(const WindowLayout& layout, int x, int y);

}  // namespace platform::windows
