// The popup menu: its title in a band of swapped colours over a list of items.

#include "platform/dialogs/popup_menu.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/dialogs/dialog_drawing.h"
#include "platform/dialogs/menu_list.h"
#include "platform/dialogs/modal_loop.h"
#include "platform/graphics/screen_geometry.h"

namespace platform {
namespace {

using dialog::AfterInput;
using dialog::Colours;
using dialog::KeyMeaning;
using dialog::MarkedText;
using runtime::Rect;

constexpr Colours menu_colours_if_unset{runtime::colour::yellow, runtime::colour::blue};

// The program never sets slot 2, so a popup then takes the colours of the pull-downs and looks
// like them.
Colours popup_colours(const Machine& machine) {
  return dialog::slot_colours(machine, 2, dialog::slot_colours(machine, 1, menu_colours_if_unset));
}

struct PopupLayout {
  Rect area;  // the title band and the list
  Rect title_band;
  int title_x = 0;
  dialog::MenuList list;
};

// Where the popup's top left corner goes: at (x, y) of output window 0, or centred.
struct Placement {
  int x = 0;
  int y = 0;
  runtime::PopupPlace place = runtime::PopupPlace::at_xy;
};

// The list as wide as the title needs too, placed as asked and then moved as far as it must to
// stay on the screen.
PopupLayout lay_out_popup(const MarkedText& title, std::vector<dialog::MenuItem> items,
                          Placement placement, int char_height_px, const Framebuffer& screen) {
  const int band_height = char_height_px + 6;
  const int title_width = dialog::text_width_px(title.shown);
  const int smallest_width =
      title_width + 2 * (dialog::menu_frame_px + dialog::menu_item_padding_px);
  const dialog::MenuList sized =
      dialog::lay_out_menu_list(items, 0, 0, smallest_width, char_height_px, screen.width());
  const int width = sized.area.width;
  const int height = band_height + sized.area.height;
  int left = placement.x;
  int top = placement.y + menu_bar_height_px;
  if (placement.place == runtime::PopupPlace::centred) {
    left = (screen.width() - width) / 2;
    top = (screen.height() - height) / 2;
  }
  top = std::max(0, std::min(top, screen.height() - height));

  PopupLayout layout;
  layout.list = dialog::lay_out_menu_list(std::move(items), left, top + band_height, smallest_width,
                                          char_height_px, screen.width());
  left = layout.list.area.left;
  layout.area = {left, top, width, height};
  layout.title_band = {left, top, width, band_height};
  layout.title_x = left + std::max(0, (width - title_width) / 2);
  return layout;
}

class PopupMenu : public dialog::Dialog {
 public:
  PopupMenu(Machine& machine, MarkedText title, std::vector<dialog::MenuItem> items,
            Placement placement)
      : machine_(machine),
        colours_(popup_colours(machine)),
        char_height_px_(dialog::char_height_px(machine.screen)),
        title_(std::move(title)),
        layout_(
            lay_out_popup(title_, std::move(items), placement, char_height_px_, machine.screen)) {
    layout_.list.selected = dialog::next_selectable(layout_.list, -1, 1);
  }

  // The item chosen, from 1; 0 when the menu was dismissed.
  int chosen() const { return chosen_; }

  Rect area() const override { return layout_.area; }

  void draw() override {
    Framebuffer& screen = machine_.screen;
    {
      dialog::ClipScope inside(screen, layout_.title_band);
      dialog::fill_area(screen, layout_.title_band, colours_.text);
      dialog::draw_marked_text(screen, layout_.title_x,
                               layout_.title_band.top + 3 + char_height_px_ - 1, title_,
                               {colours_.background, colours_.text}, char_height_px_);
    }
    dialog::draw_menu_list(screen, layout_.list, colours_, char_height_px_);
    machine_.drawn();
  }

  AfterInput take_key(std::uint16_t key_word) override {
    const int selected = layout_.list.selected;
    switch (dialog::meaning_of(key_word)) {
      case KeyMeaning::up:
        if (selected >= 0) select(dialog::next_selectable(layout_.list, selected, -1));
        return AfterInput::stay;
      case KeyMeaning::down:
        if (selected >= 0) select(dialog::next_selectable(layout_.list, selected, 1));
        return AfterInput::stay;
      case KeyMeaning::enter:
        return choose(selected);
      case KeyMeaning::escape:
        return AfterInput::close;
      default:
        break;
    }
    return choose(dialog::item_of_hot_letter(layout_.list, dialog::letter_of_key(key_word)));
  }

  AfterInput take_press(const ButtonPress& press) override {
    if (!dialog::contains(layout_.area, press.x, press.y)) {
      // A click outside dismisses the menu and is used up with it.
      machine_.forget_presses();
      return AfterInput::close;
    }
    if ((press.buttons & dialog::left_button) == 0) return AfterInput::stay;
    following_ = true;
    return follow_pointer();
  }

  // As in the pull-downs: while the left button is held, the item under the pointer is
  // highlighted (none off the items); letting go on an item chooses it, elsewhere the menu
  // stays open with an item selected for the keys.
  AfterInput follow_pointer() override {
    if (!following_) return AfterInput::stay;
    const InputState& input = machine_.input;
    const int item = dialog::item_at(layout_.list, input.mouse_x, input.mouse_y);
    if ((input.buttons_held & dialog::left_button) != 0) {
      select(item);
      return AfterInput::stay;
    }
    following_ = false;
    machine_.forget_presses();
    if (item >= 0) return choose(item);
    if (layout_.list.selected < 0) select(dialog::next_selectable(layout_.list, -1, 1));
    return AfterInput::stay;
  }

 private:
  // Closes with the item when there is one; stays open otherwise.
  AfterInput choose(int item) {
    if (item < 0) return AfterInput::stay;
    chosen_ = item + 1;
    return AfterInput::close;
  }

  void select(int item) {
    const int previous = layout_.list.selected;
    if (item == previous) return;
    layout_.list.selected = item;
    if (previous >= 0) draw_item(previous);
    if (item >= 0) draw_item(item);
    machine_.drawn();
  }

  void draw_item(int item) {
    dialog::draw_menu_item(machine_.screen, layout_.list, item, colours_, char_height_px_);
  }

  Machine& machine_;
  Colours colours_;
  int char_height_px_;
  MarkedText title_;
  PopupLayout layout_;
  int chosen_ = 0;
  bool following_ = false;  // a left press in the menu is held
};

}  // namespace

int run_popup_menu(Machine& machine, std::string_view title_and_items, int x, int y,
                   runtime::PopupPlace place) {
  std::vector<std::string_view> pieces = dialog::split_at_bars(title_and_items);
  MarkedText title = pieces.empty() ? MarkedText{} : dialog::parse_marked_text(pieces.front());
  std::vector<dialog::MenuItem> items;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    items.push_back({dialog::parse_marked_text(pieces[i])});
  }
  PopupMenu popup(machine, std::move(title), std::move(items), {x, y, place});
  dialog::run_modal(machine, popup);
  return popup.chosen();
}

}  // namespace platform
