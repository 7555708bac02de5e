/*
 * Exercises the file selector on two levels. Most tests hold a bare FileSelector, feed it key
 * words and timed clicks through selector_key and selector_click, and read its public state after
 * each step. The last group runs the whole dialog on a headless machine, where a parsed script
 * supplies the input and pictures of the screen are compared. Both levels work in a real directory
 * tree, which is built before each test and removed after it.
 */
#include "platform/dialogs/file_selector.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/keyboard.h"
#include "platform/script.h"
#include "tests/support/screen_text.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
// The click tests take their coordinates from this layout, so the machine in the dialog tests has
// to be set to the same mode; otherwise the scripted clicks would land elsewhere.
const SelectorLayout layout = selector_layout(runtime::ScreenMode::graphics_640x480);

std::uint16_t key(std::string_view name) {
  // An unknown name makes value() throw, so a misspelt key ends the test instead of being sent as
  // some other key.
  return key_word_of_name(name).value();
}

void type(FileSelector& selector, std::string_view text) {
  // The cast keeps characters from 0x80 up positive where char is signed.
  for (char character : text)
    selector_key(selector, key_word_of_character(static_cast<std::uint8_t>(character)));
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the contents.
std::vector<std::string> names(const FileSelector& selector) {
  std::vector<std::string> shown;
  for (const SelectorEntry& entry : selector.entries) shown.push_back(entry.name);
  return shown;
}

// A list row's middle, in screen pixels.
int row_y(int row) {
  // Rows are counted from the top of the visible list, so a row number equals an entry's index
  // only while the list is not scrolled.
  return layout.list_first_row_top + row * layout.row_height_px + 8;
}
const int row_x = layout.list_text_left + 10;

// The right and bottom edges are exclusive: an area with left 10 and width 5 holds x from 10 to
// 14.
bool contains_point(runtime::Rect area, int x, int y) {
  return x >= area.left && x < area.left + area.width && y >= area.top &&
         y < area.top + area.height;
}

class FileSelectorTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // directories.
    root_ =
        fs::temp_directory_path() / ("kelmar-selector-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was broken off may have left a directory of the same name, and stray files in it
    // would change the expected lists.
    fs::remove_all(root_);
    fs::create_directories(root_ / "recipes" / "old");
    fs::create_directories(root_ / "recipes" / "Bakery");
    fs::create_directories(root_ / "recipes" / ".hidden");
    // Each name stands for a rule: DESSERT.IDX for matching and sorting without regard to case,
    // notes.txt for a file outside the mask, and .secret.idx for one that fits the mask but is
    // hidden.
    for (const char* name : {"main.idx", "DESSERT.IDX", "notes.txt", ".secret.idx", "a.idx"}) {
      std::ofstream(root_ / "recipes" / name) << "x";
    }
    // The selector reports directories with a slash at the end, so this has one too, and expected
    // paths are made by simply appending a name.
    directory_ = (root_ / "recipes").string() + "/";
  }
  void TearDown() override { fs::remove_all(root_); }

  FileSelector open(std::string_view default_name = "*.idx") {
    return open_file_selector(directory_ + "*.idx", default_name);
  }

  fs::path root_;
  std::string directory_;
};

TEST_F(FileSelectorTest, ListsDirectoriesThenMatchingFiles) {
  FileSelector selector = open();
  EXPECT_EQ(selector.directory, directory_);
  // Directories come first, then files, each group sorted without regard to case; by plain byte
  // order DESSERT.IDX would stand before a.idx. The click tests rely on these positions: old is
  // row 2, a.idx row 3 and main.idx row 5.
  EXPECT_EQ(names(selector),
            (std::vector<std::string>{"..", "Bakery", "old", "a.idx", "DESSERT.IDX", "main.idx"}));
  EXPECT_EQ(selector.name, "*.idx");
  // While the name is selected, the first character typed replaces all of it, which is why the
  // other tests can type without clearing the mask.
  EXPECT_TRUE(selector.name_selected);
  EXPECT_EQ(selector.focus, SelectorFocus::name_field);
}

TEST_F(FileSelectorTest, ResultsOfTheNameField) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // "type:" text or a key name
    SelectorOutcome outcome;
    std::string result;  // relative to the directory unless it starts with "/"
  };
  // In the arrow case, two Lefts put the cursor behind the first t of "tst", so the e makes
  // "test"; End and Backspace then take the last t away, and typing puts it back.
  const std::vector<Case> cases = {
      {"typing replaces the default", {"type:test", "Enter"}, SelectorOutcome::accepted, "test"},
      {"the default as it stands", {"Enter"}, SelectorOutcome::accepted, "kelmar.idx"},
      {"Esc cancels", {"type:test", "Esc"}, SelectorOutcome::cancelled, ""},
      {"no name gives the directory", {"Backspace", "Enter"}, SelectorOutcome::accepted, ""},
      {"spaces alone are no name", {"type:   ", "Enter"}, SelectorOutcome::accepted, ""},
      {"a path below", {"type:old/x.idx", "Enter"}, SelectorOutcome::accepted, "old/x.idx"},
      {"a path elsewhere", {"type:/tmp/x.idx", "Enter"}, SelectorOutcome::accepted, "/tmp/x.idx"},
      {"editing with the arrows",
       {"type:tst", "Left", "Left", "type:e", "End", "Backspace", "type:t", "Enter"},
       SelectorOutcome::accepted,
       "test"},
      {"Home and Del", {"type:xtest", "Home", "Del", "Enter"}, SelectorOutcome::accepted, "test"},
      {"a missing directory ends in /",
       {"type:none/", "Enter"},
       SelectorOutcome::accepted,
       "none/"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case gets a new selector, since an accepted or cancelled one has already reached its
    // outcome.
    FileSelector selector = open("kelmar.idx");
    for (const std::string& step : test.keys) {
      if (step.starts_with("type:")) {
        type(selector, std::string_view(step).substr(5));
      } else {
        selector_key(selector, key(step));
      }
    }
    EXPECT_EQ(selector.outcome, test.outcome);
    // Cancelling gives an empty result, while accepting without a name gives the directory with
    // its slash, so a caller can tell the two apart.
    std::string expected = test.outcome == SelectorOutcome::cancelled ? ""
                           : test.result.starts_with("/")             ? test.result
                                                                      : directory_ + test.result;
    EXPECT_EQ(selector.result, expected);
  }
}

TEST_F(FileSelectorTest, NamesOfDirectoriesAndMasksMoveTheSelector) {
  FileSelector selector = open();
  type(selector, "old");
  selector_key(selector, key("Enter"));
  EXPECT_EQ(selector.outcome, SelectorOutcome::open);
  EXPECT_EQ(selector.directory, directory_ + "old/");
  // The mask comes back as the name after the move, and selected again: otherwise the ".." typed
  // next would be added to it and not lead up.
  EXPECT_EQ(selector.name, "*.idx");
  type(selector, "..");
  selector_key(selector, key("Enter"));
  EXPECT_EQ(selector.directory, directory_);
  type(selector, "*.txt");
  selector_key(selector, key("Enter"));
  EXPECT_EQ(selector.outcome, SelectorOutcome::open);
  // The new mask filters files alone; the directories stay listed, so the user can still move on.
  EXPECT_EQ(names(selector), (std::vector<std::string>{"..", "Bakery", "old", "notes.txt"}));
}

// A save killed mid-way leaves its unfinished new file beside the target under a hidden name.
TEST_F(FileSelectorTest, TheLeftoverOfAnInterruptedSaveIsNeverListed) {
  // The mask "*" would let this name through, so only the rule about names with a leading dot can
  // keep it out.
  std::ofstream(root_ / "recipes" / ".main.idx.kelmar-4242-1") << "x";
  FileSelector selector = open_file_selector(directory_ + "*", "*");
  EXPECT_EQ(names(selector), (std::vector<std::string>{"..", "Bakery", "old", "a.idx",
                                                       "DESSERT.IDX", "main.idx", "notes.txt"}));
}

TEST_F(FileSelectorTest, TheListIsWalkedWithTheKeys) {
  FileSelector selector = open();
  selector_key(selector, key("Tab"));
  EXPECT_EQ(selector.focus, SelectorFocus::list);
  selector_key(selector, key("End"));
  EXPECT_EQ(selector.name, "main.idx");  // a file highlighted is the name
  selector_key(selector, key("Up"));
  EXPECT_EQ(selector.name, "DESSERT.IDX");
  selector_key(selector, key("Home"));
  selector_key(selector, key("Down"));  // Bakery: a directory leaves the name alone
  EXPECT_EQ(selector.name, "DESSERT.IDX");
  selector_key(selector, key("Enter"));
  EXPECT_EQ(selector.directory, directory_ + "Bakery/");
  // In the list Backspace leads to the parent directory; in the name field it deletes a character.
  selector_key(selector, key("Backspace"));  // up again, on the directory just left
  EXPECT_EQ(selector.directory, directory_);
  EXPECT_EQ(selector.entries[static_cast<std::size_t>(selector.highlighted)].name, "Bakery");
  selector_key(selector, key("Home"));
  selector_key(selector, key("Enter"));  // ".."
  EXPECT_EQ(selector.directory, root_.string() + "/");
  // One Tab reaches the name field, which shows that the focus stayed on the list through all the
  // changes of directory.
  selector_key(selector, key("Tab"));
  EXPECT_EQ(selector.focus, SelectorFocus::name_field);
}

TEST_F(FileSelectorTest, TypingInTheListGoesToTheName) {
  FileSelector selector = open();
  selector_key(selector, key("Tab"));
  // The first letter moves the focus and still replaces the selected mask, so the result ends in
  // "new" and not in "*.idxnew".
  type(selector, "new");
  EXPECT_EQ(selector.focus, SelectorFocus::name_field);
  selector_key(selector, key("Enter"));
  EXPECT_EQ(selector.result, directory_ + "new");
}

TEST_F(FileSelectorTest, ALongListScrolls) {
  for (int number = 0; number < 30; ++number) {
    // Numbers from 100 give every name the same length. With the six usual entries the list has
    // 36, the last at index 35.
    std::ofstream(root_ / "recipes" / ("file" + std::to_string(100 + number) + ".idx")) << "x";
  }
  FileSelector selector = open();
  int count = static_cast<int>(selector.entries.size());
  selector_key(selector, key("Tab"));
  selector_key(selector, key("End"));
  EXPECT_EQ(selector.highlighted, count - 1);
  EXPECT_EQ(selector.first_shown, count - layout.visible_rows);
  selector_key(selector, key("PgUp"));
  // One page up from index 35 is one row above the first shown, which was 36 less the visible
  // rows, so the list scrolls by that one row and the highlight is at its top.
  EXPECT_EQ(selector.highlighted, count - 1 - layout.visible_rows);
  EXPECT_EQ(selector.first_shown, selector.highlighted);
  // The scroll bar's arrows move the list without the highlight.
  runtime::Rect bar = layout.scroll_bar;
  selector_click(selector, bar.left + 4, bar.top + bar.height - 4, 0);
  // One row down again brings the list back to its end; the two clicks on the upper arrow then
  // move it two rows up from there, though both carry the same time.
  EXPECT_EQ(selector.first_shown, count - 1 - layout.visible_rows + 1);
  selector_click(selector, bar.left + 4, bar.top + 4, 0);
  selector_click(selector, bar.left + 4, bar.top + 4, 0);
  EXPECT_EQ(selector.first_shown, count - 2 - layout.visible_rows);
}

TEST_F(FileSelectorTest, ClicksAndDoubleClicks) {
  FileSelector selector = open();
  // The last argument is the time of the click in microseconds.
  selector_click(selector, row_x, row_y(5), 1'000'000);  // main.idx
  EXPECT_EQ(selector.focus, SelectorFocus::list);
  EXPECT_EQ(selector.name, "main.idx");
  selector_click(selector, row_x, row_y(2), 2'000'000);  // old
  selector_click(selector, row_x, row_y(2), 3'000'000);  // a second later: no double click
  EXPECT_EQ(selector.directory, directory_);
  // Only 0.2 seconds after the click before, on the same row, so these two make the double click;
  // the first click on the row plays no part.
  selector_click(selector, row_x, row_y(2), 3'200'000);
  EXPECT_EQ(selector.directory, directory_ + "old/");
  selector_click(selector, row_x, row_y(0), 4'000'000);
  selector_click(selector, row_x, row_y(0), 4'100'000);  // ".." twice
  EXPECT_EQ(selector.directory, directory_);
  // The list has six entries, in rows 0 to 5, so row 11 is empty.
  selector_click(selector, row_x, row_y(11), 5'000'000);  // below the last entry: nothing
  selector_click(selector, row_x, row_y(3), 6'000'000);
  selector_click(selector, row_x, row_y(3), 6'100'000);  // a.idx twice
  EXPECT_EQ(selector.outcome, SelectorOutcome::accepted);
  EXPECT_EQ(selector.result, directory_ + "a.idx");

  FileSelector cancelled = open();
  runtime::Rect cancel = layout.cancel_button;
  selector_click(cancelled, cancel.left + 5, cancel.top + 5, 0);
  EXPECT_EQ(cancelled.outcome, SelectorOutcome::cancelled);
  // A single click on OK accepts the default name as it stands, just as Enter does.
  FileSelector confirmed = open("x.idx");
  runtime::Rect ok = layout.ok_button;
  selector_click(confirmed, ok.left + 5, ok.top + 5, 0);
  EXPECT_EQ(confirmed.result, directory_ + "x.idx");
}

TEST_F(FileSelectorTest, AnUnreadableOrMissingDirectory) {
  FileSelector selector = open_file_selector(directory_ + "none/*.idx", "x.idx");
  // When the directory cannot be listed, the selector falls back to the working directory instead
  // of opening with an empty list.
  EXPECT_EQ(selector.directory, fs::current_path().string() + "/");
  FileSelector relative = open_file_selector("*.idx", "x.idx");
  EXPECT_EQ(relative.directory, fs::current_path().string() + "/");
  EXPECT_EQ(relative.mask, "*.idx");
}

TEST(MaskMatches, Wildcards) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  // A star also stands for no characters at all, and the mask must cover the whole name. For
  // "a*b*c" the parts must come in order: in "aXXcYYb" the only b is the last character, which
  // leaves nothing for the c. "*.*" needs a real dot.
  const Case cases[] = {
      {"*.idx", "main.idx", true}, {"*.idx", "MAIN.IDX", true}, {"*.idx", "main.idx.bak", false},
      {"*.idx", ".idx", true},     {"*.idx", "mainidx", false}, {"?.idx", "a.idx", true},
      {"?.idx", "ab.idx", false},  {"*", "anything", true},     {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXcYYb", false}, {"*.*", "noext", false},     {"**x", "x", true},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(mask_matches(test.mask, test.name), test.matches) << test.mask << " " << test.name;
  }
}

// The dialog itself on a headless machine, driven by a script as a user would.
class FileSelectorDialog : public FileSelectorTest {
 protected:
  std::string run(const std::string& script, std::string_view title = "Kelmar v3.3 - WRITE") {
    std::string error;
    auto actions = parse_script(script, error);
    EXPECT_TRUE(actions.has_value()) << error;
    Options options;
    options.headless = true;
    // The picture is copied while the dialog is still up; by the time run returns, the screen has
    // been put back.
    options.on_shot = [this](const std::string& file, const Framebuffer& screen) {
      if (file == "open") open_screen_ = screen;
    };
    Machine machine(options, make_headless_backend(),
                    std::make_unique<ScriptPlayer>(std::move(*actions)));
    machine.screen.set_mode(runtime::ScreenMode::graphics_640x480);
    machine.screen.fill_rect(0, 0, 639, 479, runtime::colour::light_grey,
                             runtime::DrawMode::replace);
    before_ = machine.screen;
    std::string result = run_file_selector(machine, title, directory_ + "*.idx", "kelmar.idx");
    after_ = machine.screen;
    return result;
  }

  // Every run overwrites the first and last picture, but the middle one changes only when the
  // script has "shot open".
  Framebuffer before_;
  Framebuffer open_screen_;
  Framebuffer after_;
};

TEST_F(FileSelectorDialog, AScriptTypesANameAndTheScreenIsPutBack) {
  EXPECT_EQ(run("shot open\ntype test\nkey Enter\n"), directory_ + "test");
  EXPECT_TRUE(testing_support::screen_shows(open_screen_, "Kelmar v3.3 - WRITE"));
  EXPECT_TRUE(testing_support::screen_shows(open_screen_, "kelmar.idx"));
  EXPECT_TRUE(testing_support::screen_shows(open_screen_, "DESSERT.IDX"));
  // Checked first, so that the loop below reads only rows that exist.
  ASSERT_EQ(after_.height(), 480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) ASSERT_EQ(after_.at(x, y), before_.at(x, y)) << x << "," << y;
  }
}

TEST_F(FileSelectorDialog, ADoubleClickOpensAndEscCancels) {
  // The script has no pause between the two clicks, so they count as a double click on a.idx.
  std::string script = "click " + std::to_string(row_x) + " " + std::to_string(row_y(3)) + "\n" +
                       "click " + std::to_string(row_x) + " " + std::to_string(row_y(3)) + "\n";
  EXPECT_EQ(run(script), directory_ + "a.idx");
  EXPECT_EQ(run("key Esc\n"), "");
}

TEST_F(FileSelectorDialog, LongNamesAreCutInsideTheDialog) {
  std::string long_name(60, 'n');
  std::ofstream(root_ / "recipes" / (long_name + ".idx")) << "x";
  // Title, typed name and a listed file are all too long for the dialog; the picture is taken
  // after the typing.
  run("type " + std::string(80, 'm') + "\nshot open\nkey Esc\n", std::string(80, 'T'));
  runtime::Rect box = layout.dialog;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (contains_point(box, x, y)) continue;
      // Anything drawn past the dialog's edge would show up here as a change to the grey
      // background.
      ASSERT_EQ(open_screen_.at(x, y), before_.at(x, y)) << x << "," << y;
    }
  }
  // Of the 60 letters at least 40 must be visible, but not all of them.
  EXPECT_TRUE(testing_support::screen_shows(open_screen_, std::string(40, 'n')));
  EXPECT_FALSE(testing_support::screen_shows(open_screen_, long_name));
  // The end of a long typed name, where the cursor is.
  EXPECT_TRUE(
      testing_support::screen_shows(open_screen_, std::string(layout.name_field_chars - 1, 'm')));
  // The field may show at most as many characters as it has cells; one cell fewer is enough above,
  // which leaves room for the cursor.
  EXPECT_FALSE(
      testing_support::screen_shows(open_screen_, std::string(layout.name_field_chars + 1, 'm')));
}

}  // namespace
}  // namespace platform
