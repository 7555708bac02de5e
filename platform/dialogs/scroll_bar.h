#pragma once
// A vertical scroll bar beside a list: an arrow at each end and, between them, the track with a
// thumb that shows which part of the list is in view. Screen pixels throughout.

#include "platform/dialogs/dialog_drawing.h"

namespace platform::dialog {

inline constexpr int scroll_bar_width_px = 16;
inline constexpr int scroll_arrow_height_px = 18;
inline constexpr int smallest_thumb_height_px = 8;

// The part of a list in view: `visible` items from `first`, of `total`.
struct ScrollPosition {
  int first = 0;
  int visible = 0;
  int total = 0;
};

struct ScrollBar {
  runtime::Rect area;
  runtime::Rect up_arrow;  // at the top, scroll_arrow_height_px high
  runtime::Rect down_arrow;
  runtime::Rect track;  // between the arrows
};

ScrollBar lay_out_scroll_bar(runtime::Rect area);

// The thumb in the track, 2 pixels in from the bar's sides: as high as the visible part is of the
// whole (at least smallest_thumb_height_px), as far down as `first` is between the first and the
// last position the list can take. Empty when the whole list is in view.
runtime::Rect thumb_of(const ScrollBar& bar, ScrollPosition position);

enum class ScrollBarPart { none, up_arrow, down_arrow, track, thumb };

// The part under a point; the up arrow wins where a bar too short for both arrows has them
// overlap.
ScrollBarPart part_at(const ScrollBar& bar, ScrollPosition position, int x, int y);

// How far a press at a point scrolls the list: a row up or down on an arrow, a page (`visible`
// rows) on the track or the thumb, up when above the bar's middle and down below it; 0 off
// the bar.
int rows_to_scroll(const ScrollBar& bar, ScrollPosition position, int x, int y);

// The bar in light grey with a dark grey outline, its arrows in black, and its thumb (when part
// of the list is out of view) in thumb_colour.
void draw_scroll_bar(Framebuffer& screen, const ScrollBar& bar, ScrollPosition position,
                     int thumb_colour, int char_height_px);

}  // namespace platform::dialog
