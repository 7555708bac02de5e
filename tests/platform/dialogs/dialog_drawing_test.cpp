#include "platform/dialogs/dialog_drawing.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tests/platform/dialogs/dialog_test_machine.h"
#include "tests/support/screen_text.h"

namespace {

using namespace platform::dialog;
using dialog_tests::key;
using platform::Framebuffer;
using runtime::Icon;

TEST(MarkedText, TakesOutTheMarks) {
  struct Case {
    std::string raw;
    std::string shown;
    // Places count in the shown text, not the raw one: in "<_R>ead" the mark stands at 1, and so
    // does the R once the mark is gone.
    std::vector<std::size_t> underlined;
    // The first marked letter as a capital, or 0 if nothing is marked.
    char hot_letter;
  };
  // In \_R_ead the first underscore is literal and the second marks the e, which is at 2 in
  // "_Read". A mark or backslash at the very end has nothing to act on and is dropped.
  const Case cases[] = {
      {"<_R>ead", "<R>ead", {1}, 'R'},
      {"si<_Z>e", "si<Z>e", {3}, 'Z'},
      {"_yes", "yes", {0}, 'Y'},
      {"_OK!", "OK!", {0}, 'O'},
      {"my\\_file", "my_file", {}, 0},
      {"a \\\\ b", "a \\ b", {}, 0},
      {"\\_R_ead", "_Read", {2}, 'E'},
      {"__", "_", {0}, '_'},
      {"_One _Two", "One Two", {0, 4}, 'O'},
      {"ends in _", "ends in ", {}, 0},
      {"ends in \\", "ends in ", {}, 0},
      {"~", "~", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("raw: " + c.raw);
    MarkedText text = parse_marked_text(c.raw);
    EXPECT_EQ(text.shown, c.shown);
    EXPECT_EQ(text.underlined, c.underlined);
    EXPECT_EQ(text.hot_letter(), c.hot_letter);
  }
}

TEST(MarkedText, SplitsAtBarsThatAreNotLiteral) {
  struct Case {
    std::string raw;
    // The pieces are compared as views of characters, with their backslashes still in place for
    // the parsing that comes later.
    std::vector<std::string_view> pieces;
  };
  // In a\\|b the two backslashes belong together, so the bar after them does split. Empty pieces
  // are kept, and an empty string gives one empty piece.
  const Case cases[] = {
      {"Kelmar v3.3 - Size||Files", {"Kelmar v3.3 - Size", "", "Files"}},
      {"_Yes|_No", {"_Yes", "_No"}},
      {"50\\|50|x", {"50\\|50", "x"}},
      {"a\\\\|b", {"a\\\\", "b"}},
      {"", {""}},
      {"a|", {"a", ""}},
      {"ends in \\", {"ends in \\"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("raw: " + c.raw);
    EXPECT_EQ(split_at_bars(c.raw), c.pieces);
  }
}

// The hot letter of a key must be the letter on the key the keyboard reports, with Alt too.
TEST(DialogKeys, EveryLetterAndDigitIsItsHotLetterAloneAndWithAlt) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string name(1, letter);
    const std::string small(1, static_cast<char>(letter - 'A' + 'a'));
    EXPECT_EQ(letter_of_key(key(name)), letter) << name;
    EXPECT_EQ(letter_of_key(key(small)), letter) << small;
    EXPECT_EQ(letter_of_key(key("Alt+" + name)), letter) << "Alt+" << name;
  }
  for (char digit = '0'; digit <= '9'; ++digit) {
    const std::string name(1, digit);
    EXPECT_EQ(letter_of_key(key(name)), digit) << name;
    EXPECT_EQ(letter_of_key(key("Alt+" + name)), digit) << "Alt+" << name;
  }
  // These must give 0, or they could choose a button by accident: Ctrl+R is not R.
  for (const char* name : {"Enter", "Esc", "Space", "Tab", "Up", "F1", "Ctrl+R", "Backspace"}) {
    EXPECT_EQ(letter_of_key(key(name)), 0) << name;
  }
}

TEST(DialogKeys, Meanings) {
  struct Case {
    std::uint16_t key_word;
    KeyMeaning meaning;
  };
  // One byte of the word is not enough: 0x48E0 and 0x4838 share the upper byte, yet the first is
  // an arrow and the second a digit.
  const Case cases[] = {
      {key("Up"), KeyMeaning::up},
      {0x48E0, KeyMeaning::up},  // a grey arrow
      {key("Down"), KeyMeaning::down},
      {key("Left"), KeyMeaning::left},
      {key("Right"), KeyMeaning::right},
      {key("Enter"), KeyMeaning::enter},
      {0xE00D, KeyMeaning::enter},  // the keypad's Enter
      {key("Esc"), KeyMeaning::escape},
      {key("Tab"), KeyMeaning::next},
      {key("Shift+Tab"), KeyMeaning::previous},
      {0x4838, KeyMeaning::other},  // keypad 8 with Num Lock is a digit
      {key("H"), KeyMeaning::other},
      {key("Alt+P"), KeyMeaning::other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(meaning_of(c.key_word), c.meaning) << std::hex << c.key_word;
  }
}

TEST(DialogDrawing, MarkedTextUnderlinesBelowItsCellsSoTheyStillRead) {
  Framebuffer screen;
  screen.set_mode(runtime::ScreenMode::graphics_640x480);
  const int x = 100;
  const int y_bottom = 60;
  draw_marked_text(screen, x, y_bottom, parse_marked_text("<_R>ead"),
                   {runtime::colour::yellow, runtime::colour::blue}, 16);
  EXPECT_EQ(testing_support::read_text(screen, x, y_bottom, 6), "<R>ead");
  // Six cells are 48 columns, and column / 8 == 1 holds for 8 to 15, the cell of the R. The other
  // columns stay black, not blue, so the row below the text is touched only where a letter is
  // marked.
  for (int column = 0; column < 6 * 8; ++column) {
    const int expected = column / 8 == 1 ? runtime::colour::yellow : runtime::colour::black;
    ASSERT_EQ(screen.at(x + column, y_bottom + 1), expected) << "column " << column;
  }
}

// Each icon drawn at (200, 100) on black with a white outline, a character a pixel: "." black,
// "#" white, "b" light blue, "g" green, "r" red. Icon::none draws nothing.
TEST(DialogDrawing, EachIconIsItsPictureInItsSquare) {
  const int left = 200;
  const int top = 100;
  const auto colour_of = [](char pixel) {
    switch (pixel) {
      case '#':
        return runtime::colour::white;
      case 'b':
        return runtime::colour::light_blue;
      case 'g':
        return runtime::colour::green;
      case 'r':
        return runtime::colour::red;
      default:
        return runtime::colour::black;
    }
  };
  const std::string blank_row(icon_size_px, '.');
  const struct {
    Icon icon;
    std::vector<std::string_view> rows;
  } cases[] = {
      {Icon::none, std::vector<std::string_view>(icon_size_px, blank_row)},
      // clang-format off
      {Icon::information, {
          "............########............",
          ".........##############.........",
          ".......#####bbbbbbbb#####.......",
          "......####bbbbbbbbbbbb####......",
          ".....###bbbbbbbbbbbbbbbb###.....",
          "....###bbbbbbbbbbbbbbbbbb###....",
          "...###bbbbbbbb####bbbbbbbb###...",
          "..###bbbbbbbbb####bbbbbbbbb###..",
          "..##bbbbbbbbbb####bbbbbbbbbb##..",
          ".###bbbbbbbbbb####bbbbbbbbbb###.",
          ".##bbbbbbbbbbbbbbbbbbbbbbbbbb##.",
          ".##bbbbbbbbbbbbbbbbbbbbbbbbbb##.",
          "##bbbbbbbbbb######bbbbbbbbbbbb##",
          "##bbbbbbbbbb######bbbbbbbbbbbb##",
          "##bbbbbbbbbbbb####bbbbbbbbbbbb##",
          "##bbbbbbbbbbbb####bbbbbbbbbbbb##",
          "##bbbbbbbbbbbb####bbbbbbbbbbbb##",
          "##bbbbbbbbbbbb####bbbbbbbbbbbb##",
          "##bbbbbbbbbbbb####bbbbbbbbbbbb##",
          "##bbbbbbbbbbbb####bbbbbbbbbbbb##",
          ".##bbbbbbbbbbb####bbbbbbbbbbb##.",
          ".##bbbbbbbbbbb####bbbbbbbbbbb##.",
          ".###bbbbbbbbbb####bbbbbbbbbb###.",
          "..##bbbbbbbbbb####bbbbbbbbbb##..",
          "..###bbbbbbb########bbbbbbb###..",
          "...###bbbbbb########bbbbbb###...",
          "....###bbbbbbbbbbbbbbbbbb###....",
          ".....###bbbbbbbbbbbbbbbb###.....",
          "......####bbbbbbbbbbbb####......",
          ".......#####bbbbbbbb#####.......",
          ".........##############.........",
          "............########............",
      }},
      {Icon::question, {
          "............########............",
          ".........##############.........",
          ".......#####gggggggg#####.......",
          "......####gggggggggggg####......",
          ".....###gggggggggggggggg###.....",
          "....###gggggggggggggggggg###....",
          "...###ggggg##########ggggg###...",
          "..###gggggg##########gggggg###..",
          "..##ggggg####gggggg####ggggg##..",
          ".###ggggg####gggggg####ggggg###.",
          ".##gggggg####gggggg####gggggg##.",
          ".##gggggg####gggggg####gggggg##.",
          "##ggggggggggggggg####ggggggggg##",
          "##ggggggggggggggg####ggggggggg##",
          "##ggggggggggggg####ggggggggggg##",
          "##ggggggggggggg####ggggggggggg##",
          "##ggggggggggggg####ggggggggggg##",
          "##ggggggggggggg####ggggggggggg##",
          "##ggggggggggggg####ggggggggggg##",
          "##ggggggggggggg####ggggggggggg##",
          ".##gggggggggggggggggggggggggg##.",
          ".##gggggggggggggggggggggggggg##.",
          ".###ggggggggggg####ggggggggg###.",
          "..##ggggggggggg####ggggggggg##..",
          "..###gggggggggg####gggggggg###..",
          "...###ggggggggg####ggggggg###...",
          "....###gggggggggggggggggg###....",
          ".....###gggggggggggggggg###.....",
          "......####gggggggggggg####......",
          ".......#####gggggggg#####.......",
          ".........##############.........",
          "............########............",
      }},
      {Icon::stop, {
          ".........##############.........",
          "........################........",
          ".......##rrrrrrrrrrrrrr##.......",
          "......##rrrrrrrrrrrrrrrr##......",
          ".....##rrrrrrrrrrrrrrrrrr##.....",
          "....##rrrrrrrrrrrrrrrrrrrr##....",
          "...##rrrrrrrrr####rrrrrrrrr##...",
          "..##rrrrrrrrrr####rrrrrrrrrr##..",
          ".##rrrrrrrrr########rrrrrrrrr##.",
          "##rrrrrrrrrr########rrrrrrrrrr##",
          "##rrrrrrrrrr########rrrrrrrrrr##",
          "##rrrrrrrrrr########rrrrrrrrrr##",
          "##rrrrrrrrrr########rrrrrrrrrr##",
          "##rrrrrrrrrr########rrrrrrrrrr##",
          "##rrrrrrrrrrrr####rrrrrrrrrrrr##",
          "##rrrrrrrrrrrr####rrrrrrrrrrrr##",
          "##rrrrrrrrrrrr####rrrrrrrrrrrr##",
          "##rrrrrrrrrrrr####rrrrrrrrrrrr##",
          "##rrrrrrrrrrrr####rrrrrrrrrrrr##",
          "##rrrrrrrrrrrr####rrrrrrrrrrrr##",
          "##rrrrrrrrrrrrrrrrrrrrrrrrrrrr##",
          "##rrrrrrrrrrrrrrrrrrrrrrrrrrrr##",
          "##rrrrrrrrrrrr####rrrrrrrrrrrr##",
          ".##rrrrrrrrrrr####rrrrrrrrrrr##.",
          "..##rrrrrrrrrr####rrrrrrrrrr##..",
          "...##rrrrrrrrr####rrrrrrrrr##...",
          "....##rrrrrrrrrrrrrrrrrrrr##....",
          ".....##rrrrrrrrrrrrrrrrrr##.....",
          "......##rrrrrrrrrrrrrrrr##......",
          ".......##rrrrrrrrrrrrrr##.......",
          "........################........",
          ".........##############.........",
      }},
      // clang-format on
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.rows.size(), static_cast<std::size_t>(icon_size_px));
    Framebuffer screen;
    screen.set_mode(runtime::ScreenMode::graphics_640x480);
    screen.fill_rect(0, 0, 639, 479, runtime::colour::black, runtime::DrawMode::replace);
    draw_icon(screen, left, top, c.icon, runtime::colour::white);
    for (int y = 0; y < screen.height(); ++y) {
      for (int x = 0; x < screen.width(); ++x) {
        const bool inside =
            x >= left && x < left + icon_size_px && y >= top && y < top + icon_size_px;
        const int expected = inside ? colour_of(c.rows[y - top][x - left]) : runtime::colour::black;
        ASSERT_EQ(screen.at(x, y), expected)
            << "icon " << static_cast<int>(c.icon) << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
