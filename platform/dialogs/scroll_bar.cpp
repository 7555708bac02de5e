/*
 * Works out where a scroll bar's arrows, track and thumb lie, tells which of them a point hits,
 * and draws them. The layout holds no thumb: it is computed afresh from a list's position or a
 * slider's position and size, then given to the hit test and the drawing. Thumbs of both
 * orientations share one arithmetic along the track, which a single helper turns into a rectangle.
 * Nothing is kept between calls, so a press matches the picture only if both were given the same
 * position.
 */
#include "platform/dialogs/scroll_bar.h"

#include <algorithm>

namespace platform::dialog {

using runtime::Rect;

namespace {

bool is_vertical(const ScrollBar& bar) {
  return bar.orientation == Orientation::vertical;
}

// A rectangle `offset` along the track from its start and `length` long, 2 pixels in from the
// bar's sides.
Rect along_track(const ScrollBar& bar, int offset, int length) {
  const Rect& track = bar.track;
  if (is_vertical(bar)) return {bar.area.left + 2, track.top + offset, bar.area.width - 4, length};
  return {track.left + offset, bar.area.top + 2, length, bar.area.height - 4};
}

int start_along(const ScrollBar& bar, Rect area) {
  return is_vertical(bar) ? area.top : area.left;
}

}  // namespace

ScrollBar lay_out_scroll_bar(Rect area, Orientation orientation) {
  ScrollBar bar;
  bar.area = area;
  bar.orientation = orientation;
  constexpr int arrow = scroll_arrow_height_px;
  if (orientation == Orientation::vertical) {
    bar.first_arrow = {area.left, area.top, area.width, arrow};
    bar.last_arrow = {area.left, area.top + area.height - arrow, area.width, arrow};
    // Negative when the arrows overlap: a bar 30 pixels high gives 30 - 36 = -6, so code using the
    // track's length must allow for zero or less.
    bar.track = {area.left, area.top + arrow, area.width, area.height - 2 * arrow};
  } else {
    bar.first_arrow = {area.left, area.top, arrow, area.height};
    bar.last_arrow = {area.left + area.width - arrow, area.top, arrow, area.height};
    bar.track = {area.left + arrow, area.top, area.width - 2 * arrow, area.height};
  }
  return bar;
}

int length_along(const ScrollBar& bar, Rect area) {
  return is_vertical(bar) ? area.height : area.width;
}

Rect thumb_of(const ScrollBar& bar, ScrollPosition position) {
  // Past this test total - visible is above zero, so the division below is sound.
  if (position.total <= position.visible) return {};
  const int track = length_along(bar, bar.track);
  const int length = std::max(smallest_thumb_height_px, track * position.visible / position.total);
  // With a track of 164, 10 of 40 items in view and first at 15, the thumb is 41 long and starts
  // at 123 * 15 / 30 = 61. `first` is not clamped here.
  return along_track(bar, (track - length) * position.first / (position.total - position.visible),
                     length);
}

Rect slider_thumb_of(const ScrollBar& bar, int position, int size) {
  constexpr int scale = 1000;
  const int track = length_along(bar, bar.track);
  if (track <= 0) return {};
  const int length =
      std::clamp(track * std::clamp(size, 0, scale) / scale, smallest_thumb_height_px, track);
  return along_track(bar, (track - length) * std::clamp(position, 0, scale) / scale, length);
}

int slider_position_at(const ScrollBar& bar, Rect thumb, int offset_px) {
  constexpr int scale = 1000;
  const int room = length_along(bar, bar.track) - length_along(bar, thumb);
  // A thumb that fills the track has nowhere to move, and room is the divisor below.
  if (room <= 0) return 0;
  const int offset = std::clamp(offset_px, 0, room);
  // Adding half the room rounds to the nearest thousandth: offset 61 in a room of 123 gives 61061
  // / 123 = 496.
  return (offset * scale + room / 2) / room;
}

ScrollBarPart part_at(const ScrollBar& bar, Rect thumb, int x, int y) {
  if (!contains(bar.area, x, y)) return ScrollBarPart::none;
  if (contains(bar.first_arrow, x, y)) return ScrollBarPart::first_arrow;
  if (contains(bar.last_arrow, x, y)) return ScrollBarPart::last_arrow;
  if (contains(thumb, x, y)) return ScrollBarPart::thumb;
  // This includes the 2 pixel strips beside the thumb, which is narrower than the bar.
  return ScrollBarPart::track;
}

ScrollBarPart part_at(const ScrollBar& bar, ScrollPosition position, int x, int y) {
  return part_at(bar, thumb_of(bar, position), x, y);
}

bool before_thumb(const ScrollBar& bar, Rect thumb, int x, int y) {
  return is_vertical(bar) ? y < start_along(bar, thumb) : x < start_along(bar, thumb);
}

// The result is not held to the list's ends: the first arrow gives -1 even when `first` is 0, so
// the caller has to limit it.
int rows_to_scroll(const ScrollBar& bar, ScrollPosition position, int x, int y) {
  switch (part_at(bar, position, x, y)) {
    case ScrollBarPart::none:
      return 0;
    case ScrollBarPart::first_arrow:
      return -1;
    case ScrollBarPart::last_arrow:
      return 1;
    case ScrollBarPart::track:
    case ScrollBarPart::thumb:
      break;
  }
  const int middle = bar.area.top + bar.area.height / 2;
  return y < middle ? -position.visible : position.visible;
}

void draw_scroll_bar(Framebuffer& screen, const ScrollBar& bar, Rect thumb, int thumb_colour,
                     int char_height_px) {
  using namespace runtime::colour;
  constexpr char up_arrow = 30;
  constexpr char down_arrow = 31;
  constexpr char left_arrow = 17;
  constexpr char right_arrow = 16;
  constexpr Colours arrows{black, light_grey};
  fill_area(screen, bar.area, light_grey);
  draw_frame(screen, bar.area, dark_grey, 1);
  const bool vertical = is_vertical(bar);
  const auto draw_arrow = [&](const Rect& area, char glyph) {
    const int x = area.left + (area.width - char_width_px) / 2;
    draw_marked_text(screen, x, text_bottom(area, char_height_px), {{glyph}, {}}, arrows,
                     char_height_px);
  };
  draw_arrow(bar.first_arrow, vertical ? up_arrow : left_arrow);
  draw_arrow(bar.last_arrow, vertical ? down_arrow : right_arrow);
  // A bar of 36 pixels or less has no track, so only its arrows are drawn.
  if (length_along(bar, bar.track) <= 0) return;
  fill_area(screen, thumb, thumb_colour);
  if (thumb_colour == light_grey) draw_frame(screen, thumb, black, 1);
}

void draw_scroll_bar(Framebuffer& screen, const ScrollBar& bar, ScrollPosition position,
                     int thumb_colour, int char_height_px) {
  // The same thumb_of serves part_at, so the thumb drawn is the one a press is tested against.
  draw_scroll_bar(screen, bar, thumb_of(bar, position), thumb_colour, char_height_px);
}

}  // namespace platform::dialog
