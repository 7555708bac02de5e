// The running program as its user meets it: start-up, the menu bar, the hot keys, the guards
// of the dispatcher, Size, Clear and Quit, and shutdown.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/settings.h"
#include "store/record_store.h"
#include "tests/platform/files/faulty_file_service.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"

namespace {

using testing_support::same_pixels;

using testing_support::after_about;
using testing_support::run_kelmar;
using testing_support::RunResult;
using testing_support::ScratchDirectory;
using testing_support::screen_shows;

// The capacity 5000 comes from a free-memory figure of 5001 lines of 75 bytes.
void memory_for_5000(platform::Options& options) {
  options.memory_bytes = 5001 * 75;
}

class ProgramTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so no index or configuration file is
  // carried over from one test to the next. The program starts in this directory and finds there
  // what a test writes before its run.
  ScratchDirectory directory;
};

TEST_F(ProgramTest, AboutBoxShowsTheCapacityAndClosesOnAnyKey) {
  // The script does not go through after_about here, because the box itself is what is tested and
  // it is already up when the script begins.
  RunResult run = run_kelmar("shot about\nkey x\nshot closed\n", memory_for_5000);
  EXPECT_TRUE(screen_shows(run.shots.at("about"), "Kelmar v3.3"));
  EXPECT_TRUE(screen_shows(run.shots.at("about"), "[max. files: 5000]"));
  EXPECT_FALSE(screen_shows(run.shots.at("closed"), "[max. files: 5000]"));
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_FALSE(app::settings.quit) << "a run that ran out of script did not quit";
}

TEST_F(ProgramTest, AboutBoxClosesOnAClickAnywhere) {
  // Far from the OK button, over the status line.
  RunResult by_click = run_kelmar(
      "shot about\nclick 5 470\nshot closed\nkey Alt+Z\nshot size\nkey Enter\n", memory_for_5000);
  // This run closes the box with a key and gives the picture to compare with. Comparing whole
  // screens also catches a click that closes the box but does something else as well.
  RunResult by_key = run_kelmar("key x\nshot closed\n", memory_for_5000);
  EXPECT_TRUE(screen_shows(by_click.shots.at("about"), "[max. files: 5000]"));
  EXPECT_TRUE(same_pixels(by_click.shots.at("closed"), by_key.shots.at("closed")))
      << "the click leaves the screen that a key leaves";
  EXPECT_TRUE(screen_shows(by_click.shots.at("size"), "No data in memory!"))
      << "the program takes commands after the click";
}

TEST_F(ProgramTest, SizeShowsTheCountAndTheRoomLeft) {
  directory.write("kelmar.idx", testing_support::numbered_index(12));
  RunResult run = run_kelmar(after_about("key Alt+Z\nshot size\n"), memory_for_5000);
  const platform::Framebuffer& size = run.shots.at("size");
  EXPECT_TRUE(screen_shows(size, "Kelmar v3.3 - Size"));
  // The blank after 12 is part of the text looked for, so that a count such as 120 would not pass.
  EXPECT_TRUE(screen_shows(size, "Files in memory: 12 "));
  // The room left is the capacity less the count: 5000 - 12 = 4988.
  EXPECT_TRUE(screen_shows(size, "      Room left: 4988"));
}

TEST_F(ProgramTest, SizeOfAFullStoreShowsMinusOne) {
  directory.write("kelmar.idx", testing_support::numbered_index(6));
  // Enter first: the notice that the file did not fit.
  RunResult run = run_kelmar("key Enter\n" + after_about("key Alt+Z\nshot size\n"),
                             [](platform::Options& options) { options.memory_bytes = 5 * 75; });
  // Memory for 5 lines gives capacity 5 - 1 = 4, which means slots 0 to 4 and so five records; the
  // sixth line of the index is cut off. Room left is capacity less count, 4 - 5 = -1, although the
  // store is exactly full.
  EXPECT_EQ(store::records.record_count, 5);
  EXPECT_TRUE(screen_shows(run.shots.at("size"), "Room left: -1"));
}

struct Refusal {
  const char* key;
  const char* title;
  const char* message;
};

TEST_F(ProgramTest, CommandsThatNeedRecordsRefuseOnAnEmptyStore) {
  const Refusal refusals[] = {
      {"Alt+W", "Kelmar v3.3 - Write", "No data in memory!"},
      {"Alt+V", "Kelmar v3.3 - View", "No data in memory!"},
      {"Alt+P", "Kelmar v3.3 - print", "No data in memory!"},
      {"Alt+Z", "Kelmar v3.3 - Size", "No data in memory!"},
      {"Alt+C", "Kelmar v3.3 - Clear", "No data in memory!"},
      {"Alt+M", "Kelmar v3.3 - Modify", "No data in memory!"},
      {"Alt+F", "Kelmar v3.3 - Find", "No data in memory!"},
      {"Alt+S", "Kelmar v3.3 - Sort", "No data in memory!"},
  };
  for (const Refusal& refusal : refusals) {
    // Each key has a run of its own, with no index in the directory. The store is therefore empty
    // each time, and the single bell expected below belongs to this refusal alone.
    RunResult run = run_kelmar(after_about(std::string("key ") + refusal.key + "\nshot refusal\n"));
    const platform::Framebuffer& shot = run.shots.at("refusal");
    EXPECT_TRUE(screen_shows(shot, refusal.title)) << refusal.key;
    EXPECT_TRUE(screen_shows(shot, refusal.message)) << refusal.key;
    EXPECT_EQ(run.bells(), 1) << refusal.key;
  }
}

TEST_F(ProgramTest, ReadRefusesWhileDataIsInMemoryWhateverTheModifiers) {
  // Three records read from the default index at start-up are enough to make Read refuse; no
  // command has to load them first.
  directory.write("kelmar.idx", testing_support::numbered_index(3));
  for (const char* key : {"Alt+R", "Shift+R", "Ctrl+R", "r"}) {
    RunResult run = run_kelmar(after_about(std::string("key ") + key + "\nshot refusal\n"));
    const platform::Framebuffer& shot = run.shots.at("refusal");
    EXPECT_TRUE(screen_shows(shot, "Kelmar v3.3 - Read")) << key;
    EXPECT_TRUE(screen_shows(shot, "Data already in memory!")) << key;
    EXPECT_TRUE(screen_shows(shot, "CLEAR first!")) << key;
  }
}

TEST_F(ProgramTest, KeysWithoutACommandOnlyBeep) {
  RunResult run = run_kelmar(after_about("key Alt+G\nkey j\nkey F5\nshot after\n"));
  // One bell for each key. The bells alone would not settle it, as a command refused on an empty
  // store rings once too; hence the check that no refusal is on the screen.
  EXPECT_EQ(run.bells(), 3);
  EXPECT_FALSE(screen_shows(run.shots.at("after"), "No data in memory!"));
}

TEST_F(ProgramTest, MenuEntriesReachTheDispatcher) {
  // F1 opens the File menu; "Z" is the hot letter of si<Z>e.
  RunResult run = run_kelmar(after_about("key F1\nshot menu\nkey z\nshot size\n"));
  EXPECT_TRUE(screen_shows(run.shots.at("menu"), "<R>ead"));
  EXPECT_TRUE(screen_shows(run.shots.at("size"), "Kelmar v3.3 - Size"));
  // With no index the store is empty, so Size answers with its refusal. The title shows that the
  // menu entry led to Size and not to another command that refuses with the same words.
  EXPECT_TRUE(screen_shows(run.shots.at("size"), "No data in memory!"));

  // Pressed on the File title, dragged down onto si<Z>e (the fifth row of 20 pixels below the
  // bar) and let go there.
  RunResult dragged = run_kelmar(after_about("press 20 10\nmove 30 110\nrelease\nshot size\n"));
  EXPECT_TRUE(screen_shows(dragged.shots.at("size"), "Kelmar v3.3 - Size"));
}

TEST_F(ProgramTest, ClearEmptiesTheStoreAfterItsQuestion) {
  directory.write("kelmar.idx", testing_support::numbered_index(4));
  RunResult kept = run_kelmar(after_about("key Alt+C\nshot question\nkey n\n"));
  EXPECT_TRUE(screen_shows(kept.shots.at("question"), "Clear file in memory?"));
  // The store is a global that keeps its state when the run has ended, so the count can be read
  // here directly, without a picture of the Size box.
  EXPECT_EQ(store::records.record_count, 4);

  run_kelmar(after_about("key Alt+C\nkey Esc\n"));
  EXPECT_EQ(store::records.record_count, 4) << "Esc leaves the store as it was";

  // Size is asked for in the same run, to show that the program itself sees the store as empty
  // after the answer y.
  RunResult cleared = run_kelmar(after_about("key Alt+C\nkey y\nkey Alt+Z\nshot size\n"));
  EXPECT_EQ(store::records.record_count, 0);
  EXPECT_TRUE(screen_shows(cleared.shots.at("size"), "No data in memory!"));
}

TEST_F(ProgramTest, EveryQuitCommandEndsTheProgram) {
  // The last two go by way of the menus: one picks q in the menu that F1 opens, the other presses
  // Left before its letter.
  for (const char* keys : {"key Esc\n", "key q\n", "key Alt+X\n", "key Alt+F4\n", "key F1\nkey q\n",
                           "key F1\nkey Left\nkey x\n"}) {
    RunResult run = run_kelmar(after_about(keys));
    // The exit status is 0 as well when a script merely runs out, so only this flag proves that
    // the command ended the program.
    EXPECT_TRUE(app::settings.quit) << keys;
    EXPECT_EQ(run.exit_status, 0) << keys;
  }
}

// Types one record in, which raises the modified flag.
const char* const input_one_record =
    "key Alt+I\nkey y\ntype Apple pie\nkey Enter\ntype Baking\nkey Enter\n"
    "type Our Book\nkey Enter\ntype 5\nkey Enter\nkey y\n";

TEST_F(ProgramTest, QuitAsksFirstWhenChangesAreNotSaved) {
  RunResult asked =
      run_kelmar(after_about(std::string(input_one_record) + "key q\nshot question\nkey n\n"));
  EXPECT_TRUE(screen_shows(asked.shots.at("question"), "You have modified the file"));
  EXPECT_TRUE(screen_shows(asked.shots.at("question"), "in memory without saving it!"));
  EXPECT_TRUE(screen_shows(asked.shots.at("question"), "Quit anyways?"));
  EXPECT_FALSE(app::settings.quit) << "No goes on";

  // The first Esc is the quit command and brings up the question; the second one answers it.
  run_kelmar(after_about(std::string(input_one_record) + "key Esc\nkey Esc\n"));
  EXPECT_TRUE(app::settings.quit) << "Esc at the question quits";
}

// Clear empties the store but keeps its room, and changes made before it are still unsaved.
TEST_F(ProgramTest, AfterClearTheRoomIsAsBeforeAndUnsavedChangesStillAsk) {
  directory.write("kelmar.idx", testing_support::numbered_index(12));
  const std::string clear = "key Alt+C\nkey y\n";
  RunResult refilled = run_kelmar(
      after_about(clear + input_one_record + "key Alt+Z\nshot size\nkey Enter\n"), memory_for_5000);
  EXPECT_TRUE(screen_shows(refilled.shots.at("size"), "Files in memory: 1 "));
  // The 12 records of the index are gone and one is typed in, so the room is 5000 - 1 = 4999. A
  // Clear that lost the capacity, or still counted the old records, would show another number.
  EXPECT_TRUE(screen_shows(refilled.shots.at("size"), "      Room left: 4999"));

  // Here the order is turned round: the record is typed first and then cleared away. The question
  // can only come from a modified flag that outlived the Clear, since the store is empty by the
  // time q is pressed.
  RunResult asked = run_kelmar(
      after_about(std::string(input_one_record) + clear + "key q\nshot question\nkey n\n"));
  EXPECT_TRUE(screen_shows(asked.shots.at("question"), "Quit anyways?"));
  EXPECT_FALSE(app::settings.quit);
}

TEST_F(ProgramTest, RightButtonAsksQuitsQuestionWhenChangesAreNotSaved) {
  RunResult asked = run_kelmar(
      after_about(std::string(input_one_record) + "rclick 300 300\nshot question\nkey n\n"));
  EXPECT_TRUE(screen_shows(asked.shots.at("question"), "Quit anyways?"));
  EXPECT_FALSE(app::settings.quit);
  // The typed record is the only one, as no index was written; answering n must leave it in the
  // store.
  EXPECT_EQ(store::records.record_count, 1);

  run_kelmar(after_about(std::string(input_one_record) + "rclick 300 300\nkey y\n"));
  EXPECT_TRUE(app::settings.quit);
}

TEST_F(ProgramTest, RightButtonOffTheBarQuitsAtOnceWhenNothingChanged) {
  // Nothing was typed in, so the modified flag is off and no answer to a question is in the
  // script.
  RunResult run = run_kelmar(after_about("rclick 300 300\n"));
  EXPECT_TRUE(app::settings.quit);
  EXPECT_EQ(run.exit_status, 0);
}

TEST_F(ProgramTest, LeftButtonOffTheBarDoesNothing) {
  // The reference run waits just as long without clicking, so the click is the only difference
  // between the two.
  RunResult without = run_kelmar(after_about("wait 2\nshot after\n"));
  RunResult clicked = run_kelmar(after_about("click 300 300\nwait 2\nshot after\n"));
  EXPECT_FALSE(app::settings.quit);
  EXPECT_TRUE(same_pixels(clicked.shots.at("after"), without.shots.at("after")));
  // The sounds are compared too: a beep at the click would leave the picture unchanged.
  EXPECT_EQ(clicked.sounds, without.sounds);
}

TEST_F(ProgramTest, ClicksOutsideTheScreenAreIgnored) {
  RunResult run = run_kelmar("click 900 900\nrclick -5 20\nshot about\n", memory_for_5000);
  // A click on the screen would have closed the About box, so the box still showing means that
  // neither click got through. The points lie past the right and bottom edges of 640 x 480 and
  // left of column 0.
  EXPECT_TRUE(screen_shows(run.shots.at("about"), "[max. files: 5000]"));
  EXPECT_FALSE(app::settings.quit);
}

TEST_F(ProgramTest, QuitPutsTheTextScreenBackAndReturnsToTheStartDirectory) {
  RunResult run = run_kelmar(after_about("key Esc\n"));
  EXPECT_EQ(run.last_screen.mode(), runtime::ScreenMode::text_80x25);
  EXPECT_EQ(run.last_screen.palette(), platform::standard_palette());
  // The working directory belongs to the whole process, so a run that ended elsewhere would also
  // move the tests after it.
  EXPECT_EQ(std::filesystem::current_path(), directory.path());
  EXPECT_EQ(run.screenshot.mode(), runtime::ScreenMode::graphics_640x480)
      << "the screenshot shows the last picture the user saw, not the blank text screen";
}

TEST_F(ProgramTest, AnAdapterBelowClassThreeIsRefused) {
  RunResult run = run_kelmar("shot refusal\nkey Enter\n",
                             [](platform::Options& options) { options.adapter_class = 2; });
  EXPECT_TRUE(screen_shows(run.shots.at("refusal"), " requires at least EGA! "));
  // A refusal is an orderly end: Enter closes the message, the status is 0 and the text screen is
  // back, as after Quit.
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.last_screen.mode(), runtime::ScreenMode::text_80x25);
  EXPECT_EQ(run.bells(), 1);
}

TEST_F(ProgramTest, WithoutAMouseTheUserMayGoOnOrAbort) {
  // A run takes a single function for its options, so the memory figure of memory_for_5000 has to
  // be set here along with the missing mouse.
  auto no_mouse = [](platform::Options& options) {
    options.mouse = false;
    options.memory_bytes = 5001 * 75;
  };
  RunResult question = run_kelmar("shot question\nkey Esc\nshot about\n", no_mouse);
  EXPECT_TRUE(screen_shows(question.shots.at("question"), " works best with a mouse! "));
  EXPECT_TRUE(screen_shows(question.shots.at("about"), "[max. files: 5000]"))
      << "Esc goes on as Cont does";

  // Enter presses the default button, so this short script ends the program at the question,
  // before any About box.
  RunResult aborted = run_kelmar("key Enter\n", no_mouse);
  EXPECT_EQ(aborted.exit_status, 0);
  EXPECT_EQ(aborted.last_screen.mode(), runtime::ScreenMode::text_80x25)
      << "Abort is the default button";
}

TEST_F(ProgramTest, AScriptLineThatCannotBeUnderstoodStopsTheRunWithStatusTwo) {
  // The first line is a valid one, so the status 2 is owed to the second.
  RunResult run = run_kelmar("key Space\nfly to the moon\n");
  EXPECT_EQ(run.exit_status, 2);
}

struct ConfigurationCase {
  const char* name;
  std::string bytes;
  std::string tools_directory;  // "" stands for the start directory
};

TEST_F(ProgramTest, TheConfigurationFileNamesTheToolsDirectory) {
  // The binary case gives its length of 5 because the NUL among its bytes would otherwise end the
  // string early. In the last case 300 characters go in and 256 come out, the longest field that
  // is kept.
  const ConfigurationCase cases[] = {
      {"a path and more fields", "/opt/kelmar/tools/,second,third\r\nmore\r\n",
       "/opt/kelmar/tools/"},
      {"a quoted path keeps its commas", "\"/opt/a,b/\",x\n", "/opt/a,b/"},
      {"a line end without CR", "/usr/local/kelmar/\nnext\n", "/usr/local/kelmar/"},
      {"no line end at all", "/srv/tools/", "/srv/tools/"},
      {"an empty file", "", ""},
      {"an empty first field", ",/ignored/\n", ""},
      {"binary bytes", std::string("\x01\x02\xff\x00\xfe", 5) + ",x",
       std::string("\x01\x02\xff\x00\xfe", 5)},
      {"a field of 300 characters", std::string(300, 'd') + "\n", std::string(256, 'd')},
  };
  for (const ConfigurationCase& c : cases) {
    directory.write("kelmar.cfg", c.bytes);
    run_kelmar("key Esc\n");
    // The start directory is set during the run, so the expected text for an empty field can only
    // be put together afterwards.
    std::string expected =
        c.tools_directory.empty() ? app::settings.start_directory : c.tools_directory;
    EXPECT_EQ(app::settings.tools_directory, expected) << c.name;
  }
}

// A first line without an end (a large file by mistake, say) is not read on to the end of
// the file: no more than a line of fields can hold.
TEST_F(ProgramTest, AConfigurationFileWithoutALineEndIsReadNoFurtherThanItsFirstLine) {
  constexpr std::uintmax_t size_bytes = 64 * 1024 * 1024;
  directory.write("kelmar.cfg", "/opt/tools/");
  // Making the file longer fills it with NULs, which are neither a comma nor a line end, so the
  // first field never finishes.
  std::filesystem::resize_file(directory.path() / "kelmar.cfg", size_bytes);  // the rest NULs
  testing_support::FaultyFileService counting;
  // Has to be in place before the run, so that the program's file calls go through the counting
  // service.
  testing_support::InstalledFileService installed(counting);
  run_kelmar("key Esc\n");
  // The field stops at 256 characters: the 11 of "/opt/tools/" and 245 NULs.
  EXPECT_EQ(app::settings.tools_directory, "/opt/tools/" + std::string(245, '\0'));
  // A single read is enough for a line of fields; going through the 64 MiB piece by piece would
  // take more.
  EXPECT_LE(counting.calls(testing_support::FileCall::read), 1);
}

TEST_F(ProgramTest, WithoutAConfigurationFileTheToolsAreInTheStartDirectory) {
  run_kelmar("key Esc\n");
  // The path of the scratch directory has no slash at its end, so the one expected here is the one
  // the program adds.
  EXPECT_EQ(app::settings.start_directory, directory.path().string() + "/");
  EXPECT_EQ(app::settings.tools_directory, app::settings.start_directory);
}

// Does without the fixture, because the run must start in the root and not in a scratch directory.
// The root's path already ends in a slash, so adding one without looking would give "//".
TEST(StartDirectory, EndsInExactlyOneSlashAlsoAtTheRoot) {
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path("/");
  run_kelmar("key Esc\n");
  // Put back before the check, so that the tests that follow do not start in the root, whatever
  // the check finds.
  std::filesystem::current_path(before);
  EXPECT_EQ(app::settings.start_directory, "/");
}

}  // namespace
