#include "platform/dialogs/scroll_bar.h"

#include <algorithm>

namespace platform::dialog {

using runtime::Rect;

ScrollBar lay_out_scroll_bar(Rect area) {
  ScrollBar bar;
  bar.area = area;
  bar.up_arrow = {area.left, area.top, area.width, scroll_arrow_height_px};
  bar.down_arrow = {area.left, area.top + area.height - scroll_arrow_height_px, area.width,
                    scroll_arrow_height_px};
  bar.track = {area.left, area.top + scroll_arrow_height_px, area.width,
               area.height - 2 * scroll_arrow_height_px};
  return bar;
}

Rect thumb_of(const ScrollBar& bar, ScrollPosition position) {
  if (position.total <= position.visible) return {};
  const Rect& track = bar.track;
  const int height =
      std::max(smallest_thumb_height_px, track.height * position.visible / position.total);
  const int top =
      track.top + (track.height - height) * position.first / (position.total - position.visible);
  return {bar.area.left + 2, top, bar.area.width - 4, height};
}

ScrollBarPart part_at(const ScrollBar& bar, ScrollPosition position, int x, int y) {
  if (!contains(bar.area, x, y)) return ScrollBarPart::none;
  if (contains(bar.up_arrow, x, y)) return ScrollBarPart::up_arrow;
  if (contains(bar.down_arrow, x, y)) return ScrollBarPart::down_arrow;
  if (contains(thumb_of(bar, position), x, y)) return ScrollBarPart::thumb;
  return ScrollBarPart::track;
}

int rows_to_scroll(const ScrollBar& bar, ScrollPosition position, int x, int y) {
  switch (part_at(bar, position, x, y)) {
    case ScrollBarPart::none:
      return 0;
    case ScrollBarPart::up_arrow:
      return -1;
    case ScrollBarPart::down_arrow:
      return 1;
    case ScrollBarPart::track:
    case ScrollBarPart::thumb:
      break;
  }
  const int middle = bar.area.top + bar.area.height / 2;
  return y < middle ? -position.visible : position.visible;
}

void draw_scroll_bar(Framebuffer& screen, const ScrollBar& bar, ScrollPosition position,
                     int thumb_colour, int char_height_px) {
  using namespace runtime::colour;
  constexpr char up_arrow = 30;
  constexpr char down_arrow = 31;
  constexpr int arrow_inset_px = 4;
  constexpr Colours arrows{black, light_grey};
  fill_area(screen, bar.area, light_grey);
  draw_frame(screen, bar.area, dark_grey, 1);
  const int x = bar.area.left + arrow_inset_px;
  draw_marked_text(screen, x, text_bottom(bar.up_arrow, char_height_px), {{up_arrow}, {}}, arrows,
                   char_height_px);
  draw_marked_text(screen, x, text_bottom(bar.down_arrow, char_height_px), {{down_arrow}, {}},
                   arrows, char_height_px);
  fill_area(screen, thumb_of(bar, position), thumb_colour);
}

}  // namespace platform::dialog
