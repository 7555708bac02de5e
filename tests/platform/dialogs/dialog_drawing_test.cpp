#include "platform/dialogs/dialog_drawing.h"

#include <gtest/gtest.h>

#include <string>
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
    std::vector<std::size_t> underlined;
    char hot_letter;
  };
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
    std::vector<std::string_view> pieces;
  };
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
  for (const char* name : {"Enter", "Esc", "Space", "Tab", "Up", "F1", "Ctrl+R", "Backspace"}) {
    EXPECT_EQ(letter_of_key(key(name)), 0) << name;
  }
}

TEST(DialogKeys, Meanings) {
  struct Case {
    std::uint16_t key_word;
    KeyMeaning meaning;
  };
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
  for (int column = 0; column < 6 * 8; ++column) {
    const int expected = column / 8 == 1 ? runtime::colour::yellow : runtime::colour::black;
    ASSERT_EQ(screen.at(x + column, y_bottom + 1), expected) << "column " << column;
  }
}

TEST(DialogDrawing, IconsStayInTheirSquareAndDiffer) {
  const int left = 200;
  const int top = 100;
  std::vector<Framebuffer> drawn;
  for (Icon icon : {Icon::none, Icon::information, Icon::question, Icon::stop}) {
    Framebuffer screen;
    screen.set_mode(runtime::ScreenMode::graphics_640x480);
    screen.fill_rect(0, 0, 639, 479, runtime::colour::black, runtime::DrawMode::replace);
    draw_icon(screen, left, top, icon, runtime::colour::white);
    for (int y = 0; y < screen.height(); ++y) {
      for (int x = 0; x < screen.width(); ++x) {
        const bool inside =
            x >= left && x < left + icon_size_px && y >= top && y < top + icon_size_px;
        if (!inside) {
          ASSERT_EQ(screen.at(x, y), runtime::colour::black) << x << "," << y;
        }
      }
    }
    drawn.push_back(screen);
  }
  for (std::size_t a = 0; a < drawn.size(); ++a) {
    for (std::size_t b = a + 1; b < drawn.size(); ++b) {
      EXPECT_NE(dialog_tests::difference(drawn[a], drawn[b]), "") << "icons " << a << " and " << b;
    }
  }
}

}  // namespace
