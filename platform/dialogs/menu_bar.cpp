// The menu bar and its pull-down menus.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/dialogs/dialog_drawing.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/menu_list.h"
#include "platform/dialogs/modal_loop.h"
#include "platform/graphics/screen_geometry.h"
#include "platform/service_state.h"

namespace platform {
namespace {

using dialog::AfterInput;
using dialog::Colours;
using dialog::KeyMeaning;
using dialog::MarkedText;
using runtime::Rect;

constexpr int bar_margin_px = 8;
constexpr Colours bar_colours_if_unset{runtime::colour::yellow, runtime::colour::blue};

struct Menu {
  MarkedText title;
  int title_left_px = 0;
  int title_width_px = 0;
  std::vector<dialog::MenuItem> entries;
  std::vector<int> indices;  // of the installed menu bar's entries
};

// For each menu a title, its entries and ""; a second "" (or the end of the list) ends the bar.
std::vector<Menu> read_menus(const std::vector<std::string>& entries) {
  std::vector<Menu> menus;
  int x = bar_margin_px;
  std::size_t i = 0;
  while (i < entries.size() && !entries[i].empty()) {
    Menu menu;
    menu.title = dialog::parse_marked_text(entries[i]);
    menu.title_left_px = x;
    menu.title_width_px = dialog::text_width_px(menu.title.shown);
    x += menu.title_width_px;
    for (++i; i < entries.size() && !entries[i].empty(); ++i) {
      menu.entries.push_back({dialog::parse_marked_text(entries[i]), entries[i].starts_with('~')});
      menu.indices.push_back(static_cast<int>(i));
    }
    ++i;
    menus.push_back(std::move(menu));
  }
  return menus;
}

bool in_graphics_mode(const Machine& machine) {
  return machine.screen.mode() != runtime::ScreenMode::text_80x25;
}

// The text sits in the middle of the bar, with the row below it free for the hot-letter line
// and the bar's last row for its edge.
int bar_text_bottom(int char_height_px) {
  return (menu_bar_height_px - char_height_px) / 2 + char_height_px - 1;
}

Rect title_area(const Menu& menu) {
  return {menu.title_left_px, 0, menu.title_width_px, menu_bar_height_px - 1};
}

void draw_title(Framebuffer& screen, const Menu& menu, Colours colours, int char_height_px) {
  dialog::fill_area(screen, title_area(menu), colours.background);
  dialog::draw_marked_text(screen, menu.title_left_px, bar_text_bottom(char_height_px), menu.title,
                           colours, char_height_px);
}

// A pull-down hangs from the bar under its title, at least as wide as the title.
dialog::MenuList lay_out_pulldown(const Menu& menu, int char_height_px, int screen_width_px) {
  return dialog::lay_out_menu_list(menu.entries, menu.title_left_px, menu_bar_height_px,
                                   menu.title_width_px, char_height_px, screen_width_px);
}

// The smallest area that holds both.
Rect bounding_box(const Rect& a, const Rect& b) {
  const int left = std::min(a.left, b.left);
  const int top = std::min(a.top, b.top);
  const int right = std::max(a.left + a.width, b.left + b.width);
  const int bottom = std::max(a.top + a.height, b.top + b.height);
  return {left, top, right - left, bottom - top};
}

// The menus while they are open: one pull-down at a time under its title. What lies between
// the title and the pull-down is kept and put back with them, unchanged.
class MenuSession : public dialog::Dialog {
 public:
  MenuSession(Machine& machine, std::vector<Menu> menus, int first_menu)
      : machine_(machine),
        menus_(std::move(menus)),
        bar_colours_(dialog::slot_colours(machine, 0, bar_colours_if_unset)),
        menu_colours_(dialog::slot_colours(machine, 1, bar_colours_if_unset)),
        char_height_px_(dialog::char_height_px(machine.screen)),
        dragging_((machine.input.buttons_held & dialog::left_button) != 0) {
    open(first_menu);
  }

  // The index in the installed entries of the one chosen; -1 for none.
  int chosen() const { return chosen_; }

  Rect area() const override { return bounding_box(title_area(menu()), pulldown_.area); }

  void draw() override {
    draw_title(machine_.screen, menu(), {bar_colours_.background, bar_colours_.text},
               char_height_px_);
    dialog::draw_menu_list(machine_.screen, pulldown_, menu_colours_, char_height_px_);
    machine_.drawn();
  }

  AfterInput take_key(std::uint16_t key_word) override {
    switch (dialog::meaning_of(key_word)) {
      case KeyMeaning::up:
        if (pulldown_.selected >= 0) {
          select(dialog::next_selectable(pulldown_, pulldown_.selected, -1));
        }
        return AfterInput::stay;
      case KeyMeaning::down:
        if (pulldown_.selected >= 0) {
          select(dialog::next_selectable(pulldown_, pulldown_.selected, 1));
        }
        return AfterInput::stay;
      case KeyMeaning::left:
        open((open_menu_ + menu_count() - 1) % menu_count());
        return AfterInput::move;
      case KeyMeaning::right:
        open((open_menu_ + 1) % menu_count());
        return AfterInput::move;
      case KeyMeaning::enter:
        if (pulldown_.selected < 0) return AfterInput::stay;
        chosen_ = menu().indices[pulldown_.selected];
        return AfterInput::close;
      case KeyMeaning::escape:
        return AfterInput::close;
      default:
        break;
    }
    const int entry = dialog::item_of_hot_letter(pulldown_, dialog::letter_of_key(key_word));
    if (entry < 0) return AfterInput::stay;
    chosen_ = menu().indices[entry];
    return AfterInput::close;
  }

  AfterInput take_press(const ButtonPress& press) override {
    if (dialog::contains(pulldown_.area, press.x, press.y)) {
      const int row = dialog::press_on_target(
          machine_, press, [this](int x, int y) { return dialog::item_at(pulldown_, x, y); },
          [this](int target, bool pressed) {
            if (pressed) select(target);
          });
      if (row < 0) return AfterInput::stay;
      chosen_ = menu().indices[row];
      return AfterInput::close;
    }
    if (press.y >= 0 && press.y < menu_bar_height_px) {
      const int title = menu_title_at(machine_, press.x);
      if (title >= 0 && title != open_menu_) {
        open(title);
        return AfterInput::move;
      }
    }
    // Elsewhere, or on the open menu's own title: the menus close and the press is used up.
    machine_.forget_presses();
    return AfterInput::close;
  }

  // Opened by a press on a title that is still held: the entry under the pointer is
  // highlighted, and letting go on it chooses it; on a title the menus stay open as after a
  // click, elsewhere they close.
  AfterInput follow_pointer() override {
    if (!dragging_) return AfterInput::stay;
    const InputState& input = machine_.input;
    const bool on_bar = input.mouse_y >= 0 && input.mouse_y < menu_bar_height_px;
    const int title = on_bar ? menu_title_at(machine_, input.mouse_x) : -1;
    const int entry = dialog::item_at(pulldown_, input.mouse_x, input.mouse_y);
    if ((input.buttons_held & dialog::left_button) != 0) {
      if (title >= 0 && title != open_menu_) {
        open(title);
        return AfterInput::move;
      }
      if (!on_bar) select(entry);
      return AfterInput::stay;
    }
    dragging_ = false;
    machine_.forget_presses();
    if (entry >= 0) {
      chosen_ = menu().indices[entry];
      return AfterInput::close;
    }
    if (title < 0) return AfterInput::close;
    if (pulldown_.selected < 0) select(dialog::next_selectable(pulldown_, -1, 1));
    return AfterInput::stay;
  }

 private:
  const Menu& menu() const { return menus_[open_menu_]; }

  // The menu's pull-down, laid out, its first entry selected; drawn by draw().
  void open(int number) {
    open_menu_ = number;
    pulldown_ = lay_out_pulldown(menu(), char_height_px_, machine_.screen.width());
    pulldown_.selected = dialog::next_selectable(pulldown_, -1, 1);
  }

  void select(int row) {
    const int previous = pulldown_.selected;
    if (row == previous) return;
    pulldown_.selected = row;
    if (previous >= 0) {
      dialog::draw_menu_item(machine_.screen, pulldown_, previous, menu_colours_, char_height_px_);
    }
    if (row >= 0) {
      dialog::draw_menu_item(machine_.screen, pulldown_, row, menu_colours_, char_height_px_);
    }
    machine_.drawn();
  }

  int menu_count() const { return static_cast<int>(menus_.size()); }

  Machine& machine_;
  std::vector<Menu> menus_;
  Colours bar_colours_;
  Colours menu_colours_;
  int char_height_px_;

  int open_menu_ = 0;
  dialog::MenuList pulldown_;  // of the open menu
  int chosen_ = -1;
  bool dragging_;  // opened by a press whose button is still held
};

}  // namespace

void draw_menu_bar(Machine& machine) {
  if (!in_graphics_mode(machine)) return;
  Framebuffer& screen = machine.screen;
  dialog::ClipScope whole_screen(screen);
  const Colours colours = dialog::slot_colours(machine, 0, bar_colours_if_unset);
  const int char_height_px = dialog::char_height_px(screen);
  dialog::fill_area(screen, {0, 0, screen.width(), menu_bar_height_px - 1}, colours.background);
  dialog::fill_area(screen, {0, menu_bar_height_px - 1, screen.width(), 1}, colours.text);
  for (const Menu& menu : read_menus(machine.state().menu_entries)) {
    draw_title(screen, menu, colours, char_height_px);
  }
  machine.drawn();
}

int menu_title_at(const Machine& machine, int x) {
  const std::vector<Menu> menus = read_menus(machine.state().menu_entries);
  for (std::size_t number = 0; number < menus.size(); ++number) {
    const Menu& menu = menus[number];
    if (x >= menu.title_left_px && x < menu.title_left_px + menu.title_width_px) {
      return static_cast<int>(number);
    }
  }
  return -1;
}

int run_menus(Machine& machine, int first_menu) {
  // The text screen has no bar to pull menus from.
  if (!in_graphics_mode(machine)) return -1;
  std::vector<Menu> menus = read_menus(machine.state().menu_entries);
  if (first_menu < 0 || first_menu >= static_cast<int>(menus.size())) return -1;
  MenuSession session(machine, std::move(menus), first_menu);
  dialog::run_modal(machine, session);
  return session.chosen();
}

}  // namespace platform
