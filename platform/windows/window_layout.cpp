/*
 * Divides a window frame into its parts by taking strips off the inside of the border: title bar
 * and information line from the top, scroll bars and size box from the right and bottom, with the
 * work area as what remains. smallest_frame_size adds up strips of the same kinds from the inside
 * outwards, so a change to the layout rules needs a matching change there. The two fitting
 * functions correct a frame before it is laid out, and part_at reads a finished layout. No state
 * is kept between calls.
 */
#include "platform/windows/window_layout.h"

#include <algorithm>

namespace platform::windows {

using dialog::contains;
using dialog::Orientation;
using runtime::Rect;
using runtime::WindowElements;

namespace {

constexpr int bar_px = dialog::scroll_bar_width_px;
// A scroll bar's two arrows and the shortest thumb between them.
constexpr int shortest_bar_px =
    2 * dialog::scroll_arrow_height_px + dialog::smallest_thumb_height_px;

bool has_right_strip(const WindowElements& elements) {
  return elements.vertical_scroll_bar;
}

// The size box takes the bottom strip's corner when there is no vertical bar to hold it.
bool has_bottom_strip(const WindowElements& elements) {
  return elements.horizontal_scroll_bar || (elements.size_box && !elements.vertical_scroll_bar);
}

int box_count(const WindowElements& elements) {
  return int{elements.close_box} + int{elements.minimise_box} + int{elements.full_box};
}

}  // namespace

int title_bar_height_px(int char_height_px) {
  return char_height_px + 4;
}

int information_line_height_px(int char_height_px) {
  return char_height_px + 2;
}

// The layout and the smallest size both pass through here, so they agree on whether a title bar
// takes room. The caller's own elements are left as they were asked for.
WindowElements laid_out_elements(WindowElements elements) {
  if (box_count(elements) > 0) elements.title_bar = true;
  return elements;
}

WindowLayout lay_out_window(Rect frame, WindowElements requested, int char_height_px) {
  const WindowElements elements = laid_out_elements(requested);
  WindowLayout layout;
  layout.frame = frame;
  const int left = frame.left + border_px;
  const int right = frame.left + frame.width - border_px;
  const int bottom = frame.top + frame.height - border_px;
  int top = frame.top + border_px;

  if (elements.title_bar) {
    const int height = title_bar_height_px(char_height_px);
    layout.title_bar = {left, top, right - left, height};
    int text_left = left;
    int text_right = right;
    if (elements.close_box) {
      layout.close_box = {left, top, height, height};
      text_left += height;
    }
    // The full box is placed before the minimise box because each takes the right end of what is
    // left. With characters 16 high and a frame 200 wide at 0, the boxes are 20 square: full at
    // 179, minimise at 159, close at 1, and the text gets 21 up to 159.
    if (elements.full_box) {
      text_right -= height;
      layout.full_box = {text_right, top, height, height};
    }
    if (elements.minimise_box) {
      text_right -= height;
      layout.minimise_box = {text_right, top, height, height};
    }
    layout.title_text = {text_left, top, text_right - text_left, height};
    top += height;
  }
  if (elements.information_line) {
    const int height = information_line_height_px(char_height_px);
    layout.information_line = {left, top, right - left, height};
    top += height;
  }

  const int work_right = has_right_strip(elements) ? right - bar_px : right;
  const int work_bottom = has_bottom_strip(elements) ? bottom - bar_px : bottom;
  layout.work_area = {left, top, work_right - left, work_bottom - top};
  if (elements.size_box) layout.size_box = {right - bar_px, bottom - bar_px, bar_px, bar_px};
  if (elements.vertical_scroll_bar) {
    // A size box without a horizontal bar shortens only the vertical bar; the work area beside it
    // still runs down to the border.
    const int bar_bottom =
        elements.size_box && !elements.horizontal_scroll_bar ? bottom - bar_px : work_bottom;
    layout.vertical = dialog::lay_out_scroll_bar({work_right, top, bar_px, bar_bottom - top},
                                                 Orientation::vertical);
  }
  if (elements.horizontal_scroll_bar) {
    // With both bars and no size box, the corner square belongs to neither, and part_at reports it
    // as border.
    const int bar_right =
        elements.size_box || elements.vertical_scroll_bar ? right - bar_px : right;
    layout.horizontal = dialog::lay_out_scroll_bar({left, work_bottom, bar_right - left, bar_px},
                                                   Orientation::horizontal);
  }
  return layout;
}

FrameSize smallest_frame_size(WindowElements requested, int char_height_px) {
  const WindowElements elements = laid_out_elements(requested);
  const int right_strip = has_right_strip(elements) ? bar_px : 0;
  const int bottom_strip = has_bottom_strip(elements) ? bar_px : 0;

  int work_width = smallest_work_area_px;
  if (elements.horizontal_scroll_bar) {
    // The bar runs under the work area alone.
    work_width = std::max(work_width, shortest_bar_px);
  }
  int inner_width = work_width + right_strip;
  if (elements.title_bar) {
    // Room for the boxes and one character of title: with characters 16 high, three boxes take 60
    // pixels before that character.
    const int boxes = box_count(elements) * title_bar_height_px(char_height_px);
    inner_width = std::max(inner_width, boxes + dialog::char_width_px);
  }

  int work_height = smallest_work_area_px;
  if (elements.vertical_scroll_bar) {
    const int under_the_bar = elements.size_box && !elements.horizontal_scroll_bar ? bar_px : 0;
    work_height = std::max(work_height, shortest_bar_px + under_the_bar);
  }
  int inner_height = work_height + bottom_strip;
  if (elements.title_bar) inner_height += title_bar_height_px(char_height_px);
  if (elements.information_line) inner_height += information_line_height_px(char_height_px);

  return {inner_width + 2 * border_px, inner_height + 2 * border_px};
}

Rect kept_within(Rect frame, FrameSize smallest, Rect bounds) {
  // The lower limit is itself held to the bounds, since std::clamp needs its low end no greater
  // than its high end. On a screen too small for the elements, the bounds win over the smallest
  // size.
  frame.width = std::clamp(frame.width, std::min(smallest.width, bounds.width), bounds.width);
  frame.height = std::clamp(frame.height, std::min(smallest.height, bounds.height), bounds.height);
  // The size is settled first: a frame no wider than the bounds keeps this range valid. In bounds
  // 640 wide from 0, a frame 100 wide at 600 moves to 540.
  frame.left = std::clamp(frame.left, bounds.left, bounds.left + bounds.width - frame.width);
  frame.top = std::clamp(frame.top, bounds.top, bounds.top + bounds.height - frame.height);
  return frame;
}

Rect resized_within(Rect frame, FrameSize size, FrameSize smallest, Rect bounds) {
  const int room_width = bounds.left + bounds.width - frame.left;
  const int room_height = bounds.top + bounds.height - frame.top;
  // The smallest size wins over the room to the right, and kept_within then shifts the frame. With
  // bounds ending at 640, left at 600 and a smallest width of 60, the room is 40, the width
  // becomes 60 and left moves to 580.
  frame.width = std::max(std::min(size.width, room_width), smallest.width);
  frame.height = std::max(std::min(size.height, room_height), smallest.height);
  return kept_within(frame, smallest, bounds);
}

// The boxes are tested before the title bar because its rectangle covers them too. What is inside
// the frame but in no element falls through to border.
WindowPart part_at(const WindowLayout& layout, int x, int y) {
  if (!contains(layout.frame, x, y)) return WindowPart::none;
  if (contains(layout.work_area, x, y)) return WindowPart::work_area;
  if (contains(layout.close_box, x, y)) return WindowPart::close_box;
  if (contains(layout.minimise_box, x, y)) return WindowPart::minimise_box;
  if (contains(layout.full_box, x, y)) return WindowPart::full_box;
  if (contains(layout.title_bar, x, y)) return WindowPart::title_bar;
  if (contains(layout.information_line, x, y)) return WindowPart::information_line;
  if (contains(layout.vertical.area, x, y)) return WindowPart::vertical_bar;
  if (contains(layout.horizontal.area, x, y)) return WindowPart::horizontal_bar;
  if (contains(layout.size_box, x, y)) return WindowPart::size_box;
  return WindowPart::border;
}

}  // namespace platform::windows
