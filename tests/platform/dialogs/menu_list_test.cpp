#include "platform/dialogs/menu_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/dialogs/dialog_test_machine.h"

namespace {

using platform::dialog::MenuItem;
using platform::dialog::MenuList;
using runtime::Rect;

std::vector<MenuItem> items_of(const std::vector<std::string>& raws) {
  std::vector<MenuItem> items;
  for (const std::string& raw : raws) {
    items.push_back({platform::dialog::parse_marked_text(raw), raw.starts_with('~')});
  }
  return items;
}

TEST(MenuList, LayOut) {
  struct Case {
    std::string name;
    std::vector<std::string> items;
    int left;
    int smallest_width_px;
    int char_height_px;
    Rect area;
    std::vector<Rect> rows;
  };
  // "<_R>ead" is 6 characters: 48 pixels of text, 12 of padding and 1 of frame on each side.
  const Case cases[] = {
      {"as wide as its text",
       {"<_R>ead", "~", "_Quit"},
       40,
       20,
       16,
       {40, 20, 74, 54},
       {{42, 23, 70, 20}, {42, 43, 70, 8}, {42, 51, 70, 20}}},
      {"as wide as asked", {"_Quit"}, 40, 100, 16, {40, 20, 100, 26}, {{42, 23, 96, 20}}},
      {"rows of 14-pixel text",
       {"<_R>ead", "_Quit"},
       40,
       20,
       14,
       {40, 20, 74, 42},
       {{42, 23, 70, 18}, {42, 41, 70, 18}}},
      {"moved left to stay on the screen",
       {"<_R>ead"},
       600,
       20,
       16,
       {566, 20, 74, 26},
       {{568, 23, 70, 20}}},
      {"cut to the screen's width",
       {std::string(90, 'w')},
       40,
       20,
       16,
       {0, 20, 640, 26},
       {{2, 23, 636, 20}}},
      {"no items", {}, 40, 20, 16, {40, 20, 26, 6}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MenuList list =
        platform::dialog::lay_out_menu_list(items_of(c.items), c.left, platform::menu_bar_height_px,
                                            c.smallest_width_px, c.char_height_px, 640);
    EXPECT_EQ(list.area, c.area);
    EXPECT_EQ(list.rows, c.rows);
    EXPECT_EQ(list.items.size(), c.items.size());
    EXPECT_EQ(list.selected, -1);
  }
}

TEST(MenuList, SelectionSkipsSeparatorsAndWrapsRound) {
  struct Case {
    std::vector<std::string> items;
    int from;
    int step;
    int next;
  };
  const std::vector<std::string> grouped{"_One", "~", "_Two", "~"};
  const Case cases[] = {
      {grouped, -1, 1, 0},        // the first
      {grouped, 0, 1, 2},         // over a separator
      {grouped, 2, 1, 0},         // over the last separator and round
      {grouped, 0, -1, 2},        // up, round from the top
      {{"~", "_One"}, -1, 1, 1},  // a separator first
      {{"_One"}, 0, 1, 0},        // itself when alone
      {{"~", "~"}, -1, 1, -1},    // nothing to select
      {{}, -1, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("from " + std::to_string(c.from) + " by " + std::to_string(c.step) + " in " +
                 std::to_string(c.items.size()) + " items");
    const MenuList list = platform::dialog::lay_out_menu_list(items_of(c.items), 0, 20, 0, 16, 640);
    EXPECT_EQ(platform::dialog::next_selectable(list, c.from, c.step), c.next);
  }
}

TEST(MenuList, ItemUnderAPoint) {
  // Rows at y 23-42, 43-50 (the separator) and 51-70, x 42-111; the frame around them.
  const MenuList list =
      platform::dialog::lay_out_menu_list(items_of({"<_R>ead", "~", "_Quit"}), 40, 20, 0, 16, 640);
  struct Case {
    int x;
    int y;
    int item;
  };
  const Case cases[] = {
      {42, 23, 0},   {111, 42, 0}, {60, 43, -1},  // the separator chooses nothing
      {60, 51, 2},   {60, 70, 2},  {60, 71, -1},  // below the last row
      {41, 30, -1},                               // on the frame
      {112, 30, -1}, {60, 22, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
    EXPECT_EQ(platform::dialog::item_at(list, c.x, c.y), c.item);
  }
}

TEST(MenuList, ItemOfAHotLetter) {
  const MenuList list = platform::dialog::lay_out_menu_list(
      items_of({"<_R>ead", "~", "No mark", "_Quit", "_Quiet", "~_X"}), 0, 20, 0, 16, 640);
  struct Case {
    char letter;
    int item;
  };
  const Case cases[] = {
      {'R', 0},  {'Q', 3},  // the first of two alike
      {'X', -1},            // a separator's mark chooses nothing
      {'N', -1},            // nor an unmarked letter
      {0, -1},              // nor a key that is no letter, though an item has no hot letter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("letter ") +
                 (c.letter == 0 ? std::string("none") : std::string(1, c.letter)));
    EXPECT_EQ(platform::dialog::item_of_hot_letter(list, c.letter), c.item);
  }
}

}  // namespace
