// The menu bar and its pull-down menus.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/dialogs/dialog_drawing.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/modal_loop.h"

namespace platform {
namespace {

using dialog::AfterInput;
using dialog::Colours;
using dialog::KeyMeaning;
using dialog::MarkedText;
using runtime::Rect;

constexpr int bar_margin_px = 8;
constexpr int menu_frame_px = 1;
constexpr int entry_padding_px = 12;
constexpr int separator_height_px = 8;
constexpr Colours bar_colours_if_unset{runtime::colour::yellow, runtime::colour::blue};

struct MenuEntry {
  int index = 0;  // in machine.menu_entries
  MarkedText text;
  bool separator = false;
};

struct Menu {
  MarkedText title;
  int title_left_px = 0;
  int title_width_px = 0;
  std::vector<MenuEntry> entries;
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
      menu.entries.push_back({static_cast<int>(i), dialog::parse_marked_text(entries[i]),
                              entries[i].starts_with('~')});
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

// A pull-down: its outline and one row for each entry.
struct Pulldown {
  Rect area;
  std::vector<Rect> rows;
};

Pulldown lay_out_pulldown(const Menu& menu, int char_height_px, int screen_width_px) {
  int text_width = 0;
  for (const MenuEntry& entry : menu.entries) {
    text_width = std::max(text_width, dialog::text_width_px(entry.text.shown));
  }
  const int inset = menu_frame_px + 1;
  const int width =
      std::min(std::max(menu.title_width_px, text_width + 2 * (menu_frame_px + entry_padding_px)),
               screen_width_px);
  Pulldown pulldown;
  pulldown.area.left = std::clamp(menu.title_left_px, 0, screen_width_px - width);
  pulldown.area.top = menu_bar_height_px;
  pulldown.area.width = width;
  int y = pulldown.area.top + inset + 1;
  for (const MenuEntry& entry : menu.entries) {
    const int height = entry.separator ? separator_height_px : char_height_px + 4;
    pulldown.rows.push_back({pulldown.area.left + inset, y, width - 2 * inset, height});
    y += height;
  }
  pulldown.area.height = y + inset + 1 - pulldown.area.top;
  return pulldown;
}

enum class Highlight { off, on };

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
        char_height_px_(dialog::char_height_px(machine.screen)) {
    open(first_menu);
  }

  // The index in machine.menu_entries of the entry chosen; -1 for none.
  int chosen() const { return chosen_; }

  Rect area() const override { return bounding_box(title_area(menu()), pulldown_.area); }

  void draw() override {
    draw_title(machine_.screen, menu(), {bar_colours_.background, bar_colours_.text},
               char_height_px_);
    dialog::fill_area(machine_.screen, pulldown_.area, menu_colours_.background);
    dialog::draw_frame(machine_.screen, pulldown_.area, menu_colours_.text, menu_frame_px);
    for (int row = 0; row < static_cast<int>(menu().entries.size()); ++row) {
      draw_entry(row, row == selected_ ? Highlight::on : Highlight::off);
    }
    machine_.drawn();
  }

  AfterInput take_key(std::uint16_t key_word) override {
    switch (dialog::meaning_of(key_word)) {
      case KeyMeaning::up:
        if (selected_ >= 0) select(next_selectable(selected_, -1));
        return AfterInput::stay;
      case KeyMeaning::down:
        if (selected_ >= 0) select(next_selectable(selected_, 1));
        return AfterInput::stay;
      case KeyMeaning::left:
        open((open_menu_ + menu_count() - 1) % menu_count());
        return AfterInput::move;
      case KeyMeaning::right:
        open((open_menu_ + 1) % menu_count());
        return AfterInput::move;
      case KeyMeaning::enter:
        if (selected_ < 0) return AfterInput::stay;
        chosen_ = menu().entries[selected_].index;
        return AfterInput::close;
      case KeyMeaning::escape:
        return AfterInput::close;
      default:
        break;
    }
    const char letter = dialog::letter_of_key(key_word);
    if (letter == 0) return AfterInput::stay;
    for (const MenuEntry& entry : menu().entries) {
      if (!entry.separator && entry.text.hot_letter() == letter) {
        chosen_ = entry.index;
        return AfterInput::close;
      }
    }
    return AfterInput::stay;
  }

  AfterInput take_press(const ButtonPress& press) override {
    if (dialog::contains(pulldown_.area, press.x, press.y)) {
      const int row = dialog::press_on_target(
          machine_, press, [this](int x, int y) { return row_at(x, y); },
          [this](int target, bool pressed) {
            if (pressed) select(target);
          });
      if (row < 0) return AfterInput::stay;
      chosen_ = menu().entries[row].index;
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

 private:
  const Menu& menu() const { return menus_[open_menu_]; }

  // The menu's pull-down, laid out, its first entry selected; drawn by draw().
  void open(int number) {
    open_menu_ = number;
    pulldown_ = lay_out_pulldown(menu(), char_height_px_, machine_.screen.width());
    selected_ = next_selectable(-1, 1);
  }

  void draw_entry(int row, Highlight highlight) {
    const MenuEntry& entry = menu().entries[row];
    const Rect& area = pulldown_.rows[row];
    const Colours colours = highlight == Highlight::on
                                ? Colours{menu_colours_.background, menu_colours_.text}
                                : menu_colours_;
    dialog::fill_area(machine_.screen, area, colours.background);
    if (entry.separator) {
      const int y = area.top + area.height / 2;
      dialog::fill_area(machine_.screen, {area.left + 2, y, area.width - 4, 1}, colours.text);
      return;
    }
    const int x = pulldown_.area.left + menu_frame_px + entry_padding_px;
    dialog::draw_marked_text(machine_.screen, x, area.top + 2 + char_height_px_ - 1, entry.text,
                             colours, char_height_px_);
  }

  void select(int row) {
    if (row == selected_) return;
    if (selected_ >= 0) draw_entry(selected_, Highlight::off);
    selected_ = row;
    if (selected_ >= 0) draw_entry(selected_, Highlight::on);
    machine_.drawn();
  }

  // The next entry that can be chosen from `row` in the direction of `step`, wrapping round;
  // -1 when the menu has none.
  int next_selectable(int row, int step) const {
    const int count = static_cast<int>(menu().entries.size());
    for (int tried = 0; tried < count; ++tried) {
      row = ((row + step) % count + count) % count;
      if (!menu().entries[row].separator) return row;
    }
    return -1;
  }

  int row_at(int x, int y) const {
    for (int row = 0; row < static_cast<int>(pulldown_.rows.size()); ++row) {
      if (!menu().entries[row].separator && dialog::contains(pulldown_.rows[row], x, y)) {
        return row;
      }
    }
    return -1;
  }

  int menu_count() const { return static_cast<int>(menus_.size()); }

  Machine& machine_;
  std::vector<Menu> menus_;
  Colours bar_colours_;
  Colours menu_colours_;
  int char_height_px_;

  int open_menu_ = 0;
  Pulldown pulldown_;
  int selected_ = -1;  // a row of the open menu
  int chosen_ = -1;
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
  for (const Menu& menu : read_menus(machine.menu_entries)) {
    draw_title(screen, menu, colours, char_height_px);
  }
  machine.drawn();
}

int menu_title_at(const Machine& machine, int x) {
  const std::vector<Menu> menus = read_menus(machine.menu_entries);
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
  std::vector<Menu> menus = read_menus(machine.menu_entries);
  if (first_menu < 0 || first_menu >= static_cast<int>(menus.size())) return -1;
  MenuSession session(machine, std::move(menus), first_menu);
  dialog::run_modal(machine, session);
  return session.chosen();
}

}  // namespace platform
