// The line editor as the user meets it: keys from a script, then the text, the cursor, the
// bells and the picture.

#include "edit/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/runtime.h"
#include "tests/edit/headless_run.h"
#include "tests/support/screen_text.h"

namespace {

using edit::editor;
using edit_testing::HeadlessRun;
using edit_testing::run_headless;
using edit_testing::screen_y;
using testing_support::read_text;

// Both are output-window coordinates. The y names the bottom pixel row of a cell 16 rows high, so
// with the 20 that screen_y adds the field's text lies on screen rows 205 to 220.
constexpr int field_x = 100;
constexpr int field_y = 200;

// The defaults let a table row name only what matters to it: {"abc"} is an unfiltered field of
// five places without a prefix. That length is why "abcde" counts as a full text in the rows
// below.
struct Field {
  Field(std::string initial_text = "", int length = 5, edit::CharFilter filter = edit::filter_any,
        std::string label = "")
      : initial(std::move(initial_text)),
        max_len(length),
        char_filter(filter),
        prefix(std::move(label)) {}
  std::string initial;
  int max_len;
  edit::CharFilter char_filter;
  std::string prefix;
};

// The result and the cursor are set only once the edit returns. When the script runs out first
// they keep "" and 0, so an empty result means something only together with run.finished.
struct Outcome {
  HeadlessRun run;
  std::string result;
  std::int32_t cursor_pos = 0;
};

// Edits a field with the keys given, then Enter.
Outcome edit_field(const Field& field, const std::string& keys) {
  Outcome outcome;
  // The keys need no line end of their own. A shot asked for in them is taken while the field is
  // still being edited, since Enter comes after it.
  outcome.run = run_headless(keys + "\nkey Enter\n", [&] {
    edit::EditedLine edited = edit::edit_line_with_cursor(
        {field.prefix, field_x, field_y, field.max_len, field.char_filter, field.initial});
    outcome.result = edited.edit_text;
    outcome.cursor_pos = edited.cursor_pos;
  });
  return outcome;
}

struct KeyCase {
  const char* name;
  Field field;
  const char* keys;  // script lines
  std::string text;
  // Counted from 1, and the place after the text is allowed: 4 after "abc", 6 after a full field
  // of five.
  int cursor_pos;
  int bells = 0;
  int attention_signals = 1;  // the one every run starts with
};

TEST(LineEditor, KeyTable) {
  using edit::filter_digits;
  // The cursor starts after the initial text. In the second row "abc" leaves it on 4, two Lefts
  // bring it to 2, and X goes in before b: "aXbc", cursor 3. A full field rings once for each
  // character refused, a character the filter refuses rings twice. Keys the editor does not know
  // ring no bell but give one attention signal each, so four of them make 5. Some literals are
  // split before a "b" because it would otherwise be read as another digit of the hex escape.
  const KeyCase cases[] = {
      {"typing appends", {""}, "type abc", "abc", 4},
      {"Left, then typing inserts", {""}, "type abc\nkey Left\nkey Left\ntype X", "aXbc", 3},
      {"Left at the first place", {""}, "key Left", "", 1, 1},
      {"Right stops on the place after the text",
       {"ab"},
       "key Home\nkey Right\nkey Right\nkey Right",
       "ab",
       3,
       1},
      {"Right after a full text", {"abcde"}, "key Right", "abcde", 6, 1},
      {"a full initial text takes no more", {"abcde"}, "type xy", "abcde", 6, 2},
      {"insert into a full text loses the last character",
       {"abcde"},
       "key Home\ntype X",
       "Xabcd",
       2},
      {"insert at the last place of a full text", {"abcde"}, "key Left\ntype X", "abcdX", 6},
      {"overwrite replaces", {"abc"}, "key Ins\nkey Home\ntype XY", "XYc", 3},
      {"overwrite after the text appends", {"ab"}, "key Ins\ntype c", "abc", 4},
      {"overwrite over a full text", {"abcde"}, "key Ins\nkey Left\ntype X", "abcdX", 6},
      {"Insert twice inserts again", {"abc"}, "key Ins\nkey Ins\nkey Home\ntype X", "Xabc", 2},
      {"Home, then Home again", {"abc"}, "key Home\nkey Home", "abc", 1, 1},
      {"Up is Home", {"abc"}, "key Up\nkey Up", "abc", 1, 1},
      {"End, then End again", {"abc"}, "key Home\nkey End\nkey End", "abc", 4, 1},
      {"Down is End", {"abc"}, "key Home\nkey Down\nkey Down", "abc", 4, 1},
      {"Delete keeps the cursor", {"abc"}, "key Home\nkey Del", "bc", 1},
      {"Delete after the text", {"abc"}, "key Del", "abc", 4, 1},
      {"Backspace", {"abc"}, "key Left\nkey Backspace", "ac", 2},
      {"Backspace at the first place", {"abc"}, "key Home\nkey Backspace", "abc", 1, 1},
      {"Esc empties and goes on", {"abc"}, "key Esc\ntype z", "z", 2},
      {"Esc then Enter gives nothing", {"abc"}, "key Esc", "", 1},
      {"control characters as typed",
       {""},
       "key Tab\nkey Ctrl+A\nkey Ctrl+Backspace",
       "\t\x01\x7f",
       4},
      {"CP437 letters as their bytes", {""}, "type \xC3\xA9\xC3\x9F\xC3\x91", "\x82\xE1\xA5", 4},
      {"a character CP437 lacks",
       {""},
       "type a\xE2\x82\xAC"
       "b",
       "ab",
       3,
       1},
      {"digits", {"", 3, filter_digits}, "type 12", "12", 3},
      {"a letter among digits rings twice", {"", 3, filter_digits}, "type 1a2", "12", 3, 2},
      {"a digit into a full number", {"123", 3, filter_digits}, "type 4", "123", 4, 1},
      {"keys the editor does not know",
       {"abc"},
       "key F1\nkey PgDn\nkey Ctrl+Left\nkey Alt+F",
       "abc",
       4,
       0,
       5},
  };
  for (const KeyCase& c : cases) {
    // Each row is a run of its own, which starts with the editor's settings reset, so an Ins in
    // one row does not reach the next.
    Outcome outcome = edit_field(c.field, c.keys);
    // This ends the whole test, unlike the checks after it: without a finished run the text and
    // cursor were never set, and "Esc then Enter gives nothing" would find its empty text by
    // accident.
    ASSERT_TRUE(outcome.run.finished) << c.name << ": Enter did not end the run";
    EXPECT_EQ(outcome.result, c.text) << c.name;
    EXPECT_EQ(outcome.cursor_pos, c.cursor_pos) << c.name;
    EXPECT_EQ(outcome.run.bells(), c.bells) << c.name;
    EXPECT_EQ(outcome.run.attention_signals(), c.attention_signals) << c.name;
  }
}

// Shift+Insert types the clipboard's text into the field as if each character were typed.
struct PasteCase {
  const char* name;
  Field field;
  const char* keys;  // before the paste
  // UTF-8, while the text expected is CP437: "Crème brûlée" is 15 bytes here and 12 in the field,
  // which puts the cursor on 13.
  std::string clipboard;
  std::string text;
  int cursor_pos;
  int bells = 0;
};

TEST(LineEditor, ShiftInsertPastesTheClipboardAsTyped) {
  using edit::filter_digits;
  // A paste stops at the first character that is refused, where typing goes on. "abcdefg" into
  // five places rings for f alone and g is not tried; "12a34" rings twice for a, and the 34 after
  // it is not taken.
  const PasteCase cases[] = {
      {"each character as its CP437 byte",
       {"", 15},
       "",
       "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
       "e",
       "Cr\x8Ame br\x96l\x82"
       "e",
       13},
      {"up to the first line end", {"", 10}, "", "ab\r\ncd", "ab", 3},
      {"a line feed ends it too", {"", 10}, "", "ab\ncd", "ab", 3},
      {"a tab as the Tab key types it", {"", 10}, "", "a\tb", "a\tb", 4},
      {"no further than the field's length, with one bell", {"", 5}, "", "abcdefg", "abcde", 6, 1},
      {"a letter among digits rings twice and ends it",
       {"", 5, filter_digits},
       "",
       "12a34",
       "12",
       3,
       2},
      {"a character CP437 lacks rings and ends it",
       {"", 10},
       "",
       "a\xE2\x82\xAC"
       "b",
       "a",
       2,
       1},
      {"a byte that is not UTF-8 likewise",
       {"", 10},
       "",
       "a\xFF"
       "b",
       "a",
       2,
       1},
      {"inserted at the cursor, insert mode kept", {"abc", 10}, "key Home", "XY", "XYabc", 3},
      {"over the text in overwrite mode", {"abc", 10}, "key Ins\nkey Home", "XY", "XYc", 3},
      {"an empty clipboard changes nothing", {"abc", 10}, "", "", "abc", 4},
  };
  for (const PasteCase& c : cases) {
    std::string result;
    HeadlessRun run = run_headless(std::string(c.keys) + "\nkey Shift+Ins\nkey Enter\n", [&] {
      // Must come before the edit, which is what reads the Shift+Ins from the script.
      runtime::set_clipboard_text(c.clipboard);
      edit::EditedLine edited = edit::edit_line_with_cursor(
          {"", field_x, field_y, c.field.max_len, c.field.char_filter, c.field.initial});
      result = edited.edit_text;
      EXPECT_EQ(edited.cursor_pos, c.cursor_pos) << c.name;
    });
    // Also catches an edit that never returned: no row expects an empty text, and the cursor check
    // inside the body would then be skipped silently.
    EXPECT_EQ(result, c.text) << c.name;
    EXPECT_EQ(run.bells(), c.bells) << c.name;
    EXPECT_EQ(run.attention_signals(), 1) << c.name;
  }
}

TEST(LineEditor, OverwriteOutlivesTheCallThatChoseIt) {
  std::string second;
  // The first Enter ends the first edit, so Home and X belong to the second call, which is given
  // no Ins of its own.
  run_headless("key Ins\nkey Enter\nkey Home\ntype X\nkey Enter\n", [&] {
    edit::edit_line({.max_len = 5});
    second = edit::edit_line({.max_len = 5, .edit_text = "abc"});
  });
  // Insert mode would have given "Xabc", which also fits in five places.
  EXPECT_EQ(second, "Xbc");
  // The editor's state can still be read here because a run resets it before its body, not after.
  EXPECT_FALSE(editor.insert_mode);
  EXPECT_EQ(editor.cursor_char, edit::overwrite_cursor);
}

// The editor does nothing with a click: it is left for what reads the mouse after it.
TEST(LineEditor, LeavesAClickUnread) {
  int buttons = 0;
  // The click stands between two letters, so "ab" shows that it neither ended the edit nor lost a
  // key.
  run_headless("type a\nclick 300 300\ntype b\nkey Enter\n", [&] {
    EXPECT_EQ(edit::edit_line({.max_len = 5}), "ab");
    buttons = runtime::mouse_state().buttons;
  });
  EXPECT_EQ(buttons, runtime::mouse_button::left);
}

TEST(LineEditor, TheLineShowsThePrefixTheTextAndFillMarks) {
  Outcome outcome = edit_field({"", 5, edit::filter_any, "Name: "}, "type ab\nshot line");
  const platform::Framebuffer& shot = outcome.run.shots.at("line");
  // Six cells of prefix and two of text. The cursor is on the ninth cell, so the check below
  // starts at the tenth: places 4 and 5 of the field, then the blank after it.
  EXPECT_EQ(read_text(shot, field_x, screen_y(field_y), 8), "Name: ab");
  // The cursor's cell (the first free place) is left out: the mark lies over it.
  EXPECT_EQ(read_text(shot, field_x + 9 * 8, screen_y(field_y), 3), "\xF9\xF9 ");
}

// How many pixels differ between the cells of two positions of a field without a prefix.
int differing_pixels(const platform::Framebuffer& shot, int position, int other) {
  // Positions count from 1 and cells are 8 pixels wide: position 4 starts at x 124.
  int count = 0;
  for (int y = screen_y(field_y) - 15; y <= screen_y(field_y); ++y) {
    for (int dx = 0; dx < 8; ++dx) {
      int x = field_x + 8 * (position - 1) + dx;
      int other_x = field_x + 8 * (other - 1) + dx;
      count += shot.at(x, y) != shot.at(other_x, y) ? 1 : 0;
    }
  }
  return count;
}

TEST(LineEditor, TheCursorIsSeenWhateverTheTextColour) {
  using namespace runtime::colour;
  // Light grey is also the background, so there the text and the fill marks vanish and only the
  // cursor can make the two cells differ.
  for (int foreground : {black, light_grey, white, dark_grey}) {
    HeadlessRun run = run_headless("shot cursor\nkey Enter\n", [&] {
      runtime::set_text_colours(foreground, light_grey);
      edit::edit_line({.edit_x = field_x, .edit_y = field_y, .max_len = 5, .edit_text = "abc"});
    });
    // Positions 4 and 5 are both fill marks; the cursor lies on 4.
    EXPECT_GT(differing_pixels(run.shots.at("cursor"), 4, 5), 0) << "foreground " << foreground;
  }
}

TEST(LineEditor, TheBlockCursorLeavesTheCharacterReadable) {
  Outcome outcome = edit_field({"abc"}, "key Ins\nkey Home\nshot block");
  const platform::Framebuffer& shot = outcome.run.shots.at("block");
  EXPECT_EQ(read_text(shot, field_x, screen_y(field_y), 3), "abc");
  // The cell's top left pixel, which is background under this letter; the block flips all four
  // bits of its colour.
  EXPECT_EQ(shot.at(field_x, screen_y(field_y) - 15), runtime::colour::light_grey ^ 15)
      << "the block covers the whole cell";
}

TEST(LineEditor, EnterLeavesTheCursorsCellBlank) {
  // Home and Right put the cursor on b, whose cell is blank in the last picture although the
  // result keeps the letter.
  Outcome outcome = edit_field({"abc"}, "key Home\nkey Right");
  EXPECT_EQ(outcome.result, "abc");
  EXPECT_EQ(read_text(outcome.run.last_screen, field_x, screen_y(field_y), 5), "a c\xF9\xF9");
}

}  // namespace

namespace {

TEST(LineEditor, TheCellAfterAFullFieldIsClearedWhenTheCursorLeavesIt) {
  const std::string full_recipe = "Twenty-eight letters exactly";
  // The cell of place 29, just outside the field, where the cursor stands when all 28 places are
  // filled.
  const int after_field_x = field_x + 8 * 28;
  // Four ways off that place: deleting a character, emptying the field, one step left and the jump
  // to the start.
  for (const char* keys : {"key Backspace", "key Esc", "key Left", "key Home"}) {
    Outcome outcome =
        edit_field({full_recipe, 28}, std::string("shot full\n") + keys + "\nshot moved");
    // Without this the blank found after the key would prove nothing, as the cell might never have
    // been drawn on.
    EXPECT_NE(read_text(outcome.run.shots.at("full"), after_field_x, screen_y(field_y), 1), " ")
        << "the cursor stands after the field";
    EXPECT_EQ(read_text(outcome.run.shots.at("moved"), after_field_x, screen_y(field_y), 1), " ")
        << keys;
  }
}

}  // namespace
