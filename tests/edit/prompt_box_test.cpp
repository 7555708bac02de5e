// The prompt box: its panel fits the widest of its lines and the editor field, and the field
// begins 8 pixels inside the panel.

#include "edit/prompt_box.h"

#include <gtest/gtest.h>

#include <string>

#include "app/runtime.h"
#include "edit/line_editor.h"
#include "tests/edit/headless_run.h"
#include "tests/support/screen_text.h"
#include "ui/screen.h"

namespace {

using edit::editor;
using edit_testing::HeadlessRun;
using edit_testing::run_headless;
using edit_testing::screen_y;
using testing_support::find_text;
using testing_support::Point;
using testing_support::read_text;

struct PromptCase {
  const char* name;
  std::string line1;
  std::string line2;
  std::string line3;
  std::string prefix;
  int max_len;
  // The widest of the three lines and of prefix plus max_len: 14 + 28 = 42 in the first case.
  int width;  // in characters
};

edit::Prompt prompt_of(const PromptCase& c) {
  return {c.line1, c.line2, c.line3, c.prefix, c.max_len, edit::filter_digits};
}

TEST(PromptInput, ThePanelFitsTheWidestLineOrTheField) {
  const PromptCase cases[] = {
      {"the field is widest", "Kelmar v3.3 - FIND", "(shows each match)", "[max. 28 CHR$]",
       "Enter Recipe: ", 28, 42},
      {"a text line is widest", "Kelmar v3.3 - VIEW", "(will find each match in order)",
       "[1 to 12]", "File #", 4, 31},
      {"the third line is widest", "A", "B", "a third line wider than all", "", 3, 27},
  };
  for (const PromptCase& c : cases) {
    std::string result;
    HeadlessRun run = run_headless("type 42\nshot prompt\nkey Enter\n",
                                   [&] { result = edit::prompt_input(prompt_of(c)); });
    const platform::Framebuffer& shot = run.shots.at("prompt");
    // The panel is centred on x 320, with 8 pixels a character and 8 more at each side: for 42
    // characters it runs from 144 to 496.
    int left = 312 - 4 * c.width;
    int right = 328 + 4 * c.width;
    int middle = screen_y(150);
    // Each edge is tested by a pair of neighbouring pixels, so a panel one pixel too wide or too
    // narrow fails.
    EXPECT_EQ(shot.at(left, middle), runtime::colour::white) << c.name;
    EXPECT_NE(shot.at(left - 1, middle), runtime::colour::white) << c.name;
    EXPECT_EQ(shot.at(right + 1, middle), runtime::colour::dark_grey) << c.name;
    EXPECT_NE(shot.at(right + 2, middle), runtime::colour::dark_grey) << c.name;

    // The field given by prompt_field must lie where prompt_input has drawn it, so the same x is
    // used to read the text back from the shot.
    const edit::LineField field = edit::prompt_field(prompt_of(c));
    EXPECT_EQ(field.edit_x, left + 8) << c.name;
    EXPECT_EQ(field.edit_y, 190) << c.name;
    EXPECT_EQ(read_text(shot, left + 8, screen_y(190), static_cast<int>(c.prefix.size()) + 2),
              c.prefix + "42")
        << c.name;
    EXPECT_EQ(result, "42") << c.name;

    const std::string* lines[] = {&c.line1, &c.line2, &c.line3};
    const int ys[] = {130, 150, 170};
    for (int i = 0; i < 3; ++i) {
      // Each line is centred by itself, beginning 4 pixels a character to the left of 320.
      int x = 320 - 4 * static_cast<int>(lines[i]->size());
      EXPECT_EQ(read_text(shot, x, screen_y(ys[i]), static_cast<int>(lines[i]->size())), *lines[i])
          << c.name;
    }
  }
}

// A title naming a file of 255 characters: the panel stays on the screen, the lines cut to it.
TEST(PromptInput, LinesTooLongForTheScreenShowTheirFirst77Characters) {
  const std::string name(255, 'n');
  const edit::Prompt prompt{"Write " + name, "(" + name + ")", "short", "File: ", 8};
  HeadlessRun run = run_headless("shot prompt\nkey Enter\n", [&] { edit::prompt_input(prompt); });
  const platform::Framebuffer& shot = run.shots.at("prompt");
  const int middle = screen_y(150);
  // On a screen 640 wide, 77 characters are the most that fit: 312 - 4 * 77 = 4 at the left and
  // 328 + 4 * 77 + 1 = 637 at the right. With 78 the right edge would fall at 641.
  EXPECT_EQ(shot.at(4, middle), runtime::colour::white);
  EXPECT_NE(shot.at(3, middle), runtime::colour::white);
  EXPECT_EQ(shot.at(637, middle), runtime::colour::dark_grey);
  EXPECT_NE(shot.at(638, middle), runtime::colour::dark_grey);
  // The line is cut to 77 characters, here 6 + 71; the 78th cell is read too and must be blank, so
  // nothing spills over.
  EXPECT_EQ(read_text(shot, 12, screen_y(130), 78), "Write " + name.substr(0, 71) + " ");
  EXPECT_EQ(read_text(shot, 12, screen_y(150), 78), "(" + name.substr(0, 76) + " ");
  EXPECT_EQ(read_text(shot, 300, screen_y(170), 5), "short");
  EXPECT_EQ(edit::prompt_field(prompt).edit_x, 12);
}

TEST(PromptInput, GivesNothingWhenTheUserTypesNothing) {
  std::string result = "unset";
  // Esc empties the field, so Enter gives back an empty text and not 12. The start value "unset"
  // proves that the result was assigned.
  run_headless("type 12\nkey Esc\nkey Enter\n", [&] {
    result = edit::prompt_input({"one", "two", "three", "", 4});
  });
  EXPECT_EQ(result, "");
}

}  // namespace
