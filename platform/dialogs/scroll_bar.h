#pragma once
// A scroll bar beside a list or along a window: an arrow at each end and, between them, the
// track with a thumb that shows which part is in view. A vertical bar has its first arrow at the
// top, a horizontal one at the left. Screen pixels throughout.

#include "platform/dialogs/dialog_drawing.h"

namespace platform::dialog {

inline constexpr int scroll_bar_width_px = 16;
inline constexpr int scroll_arrow_height_px = 18;  // the arrow's length along the bar
inline constexpr int smallest_thumb_height_px = 8;

// The part of a list in view: `visible` items from `first`, of `total`.
struct ScrollPosition {
  int first = 0;
  int visible = 0;
  int total = 0;
};

enum class Orientation { vertical, horizontal };

struct ScrollBar {
  runtime::Rect area;
  runtime::Rect first_arrow;  // at the top or the left, scroll_arrow_height_px long
  runtime::Rect last_arrow;
  runtime::Rect track;  // between the arrows
  Orientation orientation = Orientation::vertical;
};

ScrollBar lay_out_scroll_bar(runtime::Rect area, Orientation orientation = Orientation::vertical);

// The length of the track along the bar, and of a rectangle along it.
int length_along(const ScrollBar& bar, runtime::Rect area);

// The thumb in the track, 2 pixels in from the bar's sides: as high as the visible part is of the
// whole (at least smallest_thumb_height_px), as far down as `first` is between the first and the
// last position the list can take. Empty when the whole list is in view.
runtime::Rect thumb_of(const ScrollBar& bar, ScrollPosition position);

// The thumb of a slider: `size` thousandths of the track long (at least
// smallest_thumb_height_px), `position` thousandths of the way from the track's start to its end.
// Both are taken within 0 to 1000.
runtime::Rect slider_thumb_of(const ScrollBar& bar, int position, int size);

// The slider position (0 to 1000) that a thumb of that length shows when it starts
// `offset_px` along the track; offsets beyond the ends give 0 and 1000.
int slider_position_at(const ScrollBar& bar, runtime::Rect thumb, int offset_px);

enum class ScrollBarPart { none, first_arrow, last_arrow, track, thumb };

// The part under a point; the first arrow wins where a bar too short for both arrows has them
// overlap.
ScrollBarPart part_at(const ScrollBar& bar, runtime::Rect thumb, int x, int y);
ScrollBarPart part_at(const ScrollBar& bar, ScrollPosition position, int x, int y);

// Whether a point of the track lies before the thumb (above it, or left of it).
bool before_thumb(const ScrollBar& bar, runtime::Rect thumb, int x, int y);

// How far a press at a point scrolls the list: a row up or down on an arrow, a page (`visible`
// rows) on the track or the thumb, up when above the bar's middle and down below it; 0 off
// the bar.
int rows_to_scroll(const ScrollBar& bar, ScrollPosition position, int x, int y);

// The bar in light grey with a dark grey outline, its arrows in black, and its thumb (when it
// is not empty) in thumb_colour with a black outline when that colour is the bar's own.
void draw_scroll_bar(Framebuffer& screen, const ScrollBar& bar, runtime::Rect thumb,
                     int thumb_colour, int char_height_px);
void draw_scroll_bar(Framebuffer& screen, const ScrollBar& bar, ScrollPosition position,
                     int thumb_colour, int char_height_px);

}  // namespace platform::dialog
