/*
 * Places menu items in a framed box, finds them by step, point or hot letter, and paints them.
 * Layout fills items and rows in parallel, so one index names an item and its row in the searches
 * and the drawing. The selected index is only read here: the caller sets it, then has the affected
 * rows redrawn.
 */
#include "platform/dialogs/menu_list.h"

#include <algorithm>

namespace platform::dialog {

using runtime::Rect;

MenuList lay_out_menu_list(std::vector<MenuItem> items, int left, int top, int smallest_width_px,
                           int char_height_px, int screen_width_px) {
  int text_width = 0;
  for (const MenuItem& item : items) {
    text_width = std::max(text_width, text_width_px(item.text.shown));
  }
  const int inset = menu_frame_px + 1;
  const int width =
      std::min(std::max(smallest_width_px, text_width + 2 * (menu_frame_px + menu_item_padding_px)),
               screen_width_px);
  MenuList list;
  list.items = std::move(items);
  // The width is already capped at the screen's, so the upper bound cannot fall below the lower
  // one, as std::clamp requires.
  list.area.left = std::clamp(left, 0, screen_width_px - width);
  list.area.top = top;
  list.area.width = width;
  // Three pixels stay free above the first row and below the last: one item with 16-pixel
  // characters gives a 20-pixel row in a 26-pixel box.
  int y = list.area.top + inset + 1;
  for (const MenuItem& item : list.items) {
    const int height = item.separator ? menu_separator_height_px : char_height_px + 4;
    list.rows.push_back({list.area.left + inset, y, width - 2 * inset, height});
    y += height;
  }
  list.area.height = y + inset + 1 - list.area.top;
  return list;
}

int next_selectable(const MenuList& list, int item, int step) {
  const int count = static_cast<int>(list.items.size());
  for (int tried = 0; tried < count; ++tried) {
    // The second remainder wraps a negative index: with 3 items, a step up from 0 gives (-1 + 3) %
    // 3 = 2. The starting item is tried last, so a lone selectable item finds itself; an empty
    // list never reaches the division.
    item = ((item + step) % count + count) % count;
    if (!list.items[item].separator) return item;
  }
  return -1;
}

int item_at(const MenuList& list, int x, int y) {
  for (int item = 0; item < static_cast<int>(list.rows.size()); ++item) {
    if (!list.items[item].separator && contains(list.rows[item], x, y)) return item;
  }
  return -1;
}

int item_of_hot_letter(const MenuList& list, char letter) {
  if (letter == 0) return -1;
  for (int item = 0; item < static_cast<int>(list.items.size()); ++item) {
    if (!list.items[item].separator && list.items[item].text.hot_letter() == letter) return item;
  }
  return -1;
}

void draw_menu_list(Framebuffer& screen, const MenuList& list, Colours colours,
                    int char_height_px) {
  fill_area(screen, list.area, colours.background);
  draw_frame(screen, list.area, colours.text, menu_frame_px);
  for (int item = 0; item < static_cast<int>(list.items.size()); ++item) {
    draw_menu_item(screen, list, item, colours, char_height_px);
  }
}

void draw_menu_item(Framebuffer& screen, const MenuList& list, int item, Colours colours,
                    int char_height_px) {
  const Rect& area = list.rows[item];
  const Colours shown = item == list.selected ? Colours{colours.background, colours.text} : colours;
  // Filling the whole row wipes its former colours, so one row can be repainted alone when the
  // selection moves.
  fill_area(screen, area, shown.background);
  if (list.items[item].separator) {
    const int y = area.top + area.height / 2;
    fill_area(screen, {area.left + 2, y, area.width - 4, 1}, shown.text);
    return;
  }
  const int x = list.area.left + menu_frame_px + menu_item_padding_px;
  draw_marked_text(screen, x, area.top + 2 + char_height_px - 1, list.items[item].text, shown,
                   char_height_px);
}

}  // namespace platform::dialog
