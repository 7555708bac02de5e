// The tool runner and the command shell in the running program, with stand-in programs: a
// scratch tools directory, and COMSPEC naming a small script.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/runtime.h"
#include "app/settings.h"
#include "store/record_store.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"
#include "tools/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using testing_support::after_about;
using testing_support::EnvironmentVariable;
using testing_support::run_kelmar;
using testing_support::RunResult;
using testing_support::ScratchDirectory;
using testing_support::screen_shows;

// Runs the program on key scripts and checks what the screen shots, the scratch files and the
// record store hold after another program has had the screen. The fixture lays out a scratch
// directory with an index of two records and a kelmar.cfg naming tools/; a test then puts shell
// scripts in place of the utilities or of the interpreter and starts a run. Files and environment
// variables must be ready before the run, and store::records is read after it, in the same
// process. Tests that loop over cases share one directory, so they put back what a case changed.
std::string text_row(const platform::Framebuffer& screen, int row) {
  std::string text;
  for (int column = 0; column < 80; ++column) {
    text += static_cast<char>(screen.cell_character(row, column));
  }
  return text;
}

// Gone, or a zombie that only waits for a parent to reap it; a signal takes a moment.
bool process_gone(int process_id) {
  // 200 tries 5 ms apart give the process about a second before it counts as still running.
  for (int tries = 0; tries < 200; ++tries) {
    std::ifstream stat("/proc/" + std::to_string(process_id) + "/stat");
    std::string pid_field, name, state;
    // The line begins with the number, the name in parentheses and the state letter, so the name
    // must hold no blank for the third read to land on the state. A file that cannot be read means
    // that the process is gone.
    if (!(stat >> pid_field >> name >> state) || state == "Z") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

class ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory.write("kelmar.idx", testing_support::numbered_index(2));
    directory.write("kelmar.cfg", "tools/\r\n");
    fs::create_directory(directory.path() / "tools");
  }

  // A stand-in utility: it notes how it was started, shows a line, waits for a line typed,
  // and adds a record to the default index.
  void put_stand_in(const std::string& file_name) {
    // The record goes between single quotes in the script, so it must not hold one itself; printf
    // takes it through %s, so a percent sign in it would stay as it is.
    std::string record = testing_support::record_line("Added by the utility");
    // The order inside the script matters: started.txt and the line on the screen come before the
    // read, so a shot can be taken while it waits, and the record is added only once Enter has
    // been typed.
    write_program("tools/" + file_name,
                  "#!/bin/sh\n"
                  "echo \"words=$# cwd=$(pwd)\" > started.txt\n"
                  "echo 'STAND-IN RUNNING'\n"
                  "read answer\n"
                  "printf '%s\\r\\n' '" +
                      record + "' >> kelmar.idx\n");
  }

  void write_program(const std::string& name, const std::string& text) {
    directory.write(name, text);
    // A script needs the execute permission to be started by its name; the test of a refused
    // utility uses directory.write alone to go without it.
    fs::permissions(directory.path() / name, fs::perms(0755));
  }

  // GoogleTest builds a new fixture for each test, so files carry over only between the cases of a
  // loop, not from test to test.
  ScratchDirectory directory;
};

TEST_F(ToolsTest, AUtilityRunsOnTheScreenAndTheIndexIsReloadedAfterIt) {
  put_stand_in("listing.exe");
  RunResult run =
      run_kelmar(after_about("key Alt+D\nwait 10\nshot during\nkey Enter\nwait 10\n"
                             "shot after\nkey Alt+Z\nshot size\n"));
  EXPECT_TRUE(screen_shows(run.shots.at("during"), "STAND-IN RUNNING"));
  EXPECT_TRUE(screen_shows(run.shots.at("during"), "Help")) << "the picture stays";
  // Started with no arguments, and in the start directory rather than in tools/. The path is made
  // canonical so that a symbolic link in it does not upset the comparison.
  EXPECT_EQ(directory.read("started.txt"),
            "words=0 cwd=" + fs::canonical(directory.path()).string() + "\n");
  const platform::Framebuffer& after = run.shots.at("after");
  EXPECT_EQ(after.mode(), runtime::ScreenMode::graphics_640x480);
  EXPECT_FALSE(screen_shows(after, "STAND-IN RUNNING"));
  // The blank after the number keeps 3 from also matching 30 or 31.
  EXPECT_TRUE(screen_shows(run.shots.at("size"), "Files in memory: 3 ")) << "reloaded";
  EXPECT_EQ(store::records.record_count, 3);
}

TEST_F(ToolsTest, AMissingUtilityIsNamedInCapitalsAndNothingChanges) {
  // The tools directory of kelmar.cfg: one without the utility, one that does not exist, and
  // one that names a file.
  for (std::string tools : {"tools/", "no such folder/", "kelmar.idx/"}) {
    directory.write("kelmar.cfg", tools + "\r\n");
    // Enter dismisses the message, so that Alt+Z reaches the program itself.
    RunResult run =
        run_kelmar(after_about("key Alt+E\nshot missing\nkey Enter\nkey Alt+Z\n"
                               "shot size\n"));
    EXPECT_TRUE(screen_shows(run.shots.at("missing"), "can't find ERASE.EXE")) << tools;
    EXPECT_TRUE(screen_shows(run.shots.at("missing"), "must be in same directory!"));
    EXPECT_GE(run.bells(), 1);
    EXPECT_TRUE(screen_shows(run.shots.at("size"), "Files in memory: 2 ")) << tools;
  }
}

TEST_F(ToolsTest, AUtilityMovedFromDosIsFoundInAnyCase) {
  struct Case {
    const char* name;
    std::vector<const char*> files;
    bool runs;
  };
  // None of the names is the plain avail.exe. One file that differs only in case is taken; with
  // two such files there is no telling which is meant, so the utility counts as missing.
  const Case cases[] = {
      {"in capitals", {"AVAIL.EXE"}, true},
      {"mixed", {"Avail.Exe"}, true},
      {"two others: neither", {"AVAIL.EXE", "Avail.exe"}, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    for (const char* file : test.files) put_stand_in(file);
    RunResult run =
        run_kelmar(after_about("key Alt+B\nwait 10\nshot during\nkey Enter\nwait 10\n"
                               "key Enter\nkey Alt+Z\nshot size\n"));
    EXPECT_EQ(screen_shows(run.shots.at("during"), "STAND-IN RUNNING"), test.runs);
    EXPECT_EQ(screen_shows(run.shots.at("during"), "can't find AVAIL.EXE"), !test.runs);
    EXPECT_TRUE(screen_shows(run.shots.at("size"),
                             test.runs ? "Files in memory: 3 " : "Files in memory: 2 "));
    // A file left here would join the next case's: AVAIL.EXE beside Avail.Exe would make two
    // candidates, and neither would run.
    for (const char* file : test.files) fs::remove(directory.path() / "tools" / file);
    directory.write("kelmar.idx", testing_support::numbered_index(2));
  }
}

TEST_F(ToolsTest, WithoutKelmarCfgTheStartDirectoryComesFirstAndThenTheBroughtUtilities) {
  // SetUp wrote one, and its mere presence would keep the brought directory from being searched.
  fs::remove(directory.path() / "kelmar.cfg");
  const fs::path brought = directory.path() / "libexec";
  fs::create_directory(brought);
  auto stand_in = [](const fs::path& file, const std::string& says) {
    std::ofstream(file) << "#!/bin/sh\necho '" << says << "'\nread answer\n";
    fs::permissions(file, fs::perms(0755));
  };
  stand_in(brought / "avail.exe", "BROUGHT AVAIL");
  struct Case {
    const char* name;
    bool in_start_directory;
    const char* kelmar_cfg;  // nullptr: none
    const char* shown;
  };
  // The brought avail.exe is there in all four cases. The last two show that a kelmar.cfg, even
  // one with an empty tools field, shuts it out.
  const Case cases[] = {
      {"the brought one", false, nullptr, "BROUGHT AVAIL"},
      {"the start directory's first", true, nullptr, "START AVAIL"},
      {"with kelmar.cfg only its tools directory", false, "tools/\r\n", "can't find AVAIL.EXE"},
      {"an empty tools field names the start directory", false, "\r\n", "can't find AVAIL.EXE"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Clears what the case before may have left; removing a file that is not there is no error.
    fs::remove(directory.path() / "avail.exe");
    fs::remove(directory.path() / "kelmar.cfg");
    if (test.in_start_directory) stand_in(directory.path() / "avail.exe", "START AVAIL");
    if (test.kelmar_cfg) directory.write("kelmar.cfg", test.kelmar_cfg);
    RunResult run =
        run_kelmar(after_about("key Alt+B\nwait 10\nshot during\nkey Enter\nwait 10\nkey Enter\n"),
                   [&](platform::Options& options) {
                     options.brought_tools_directory = brought.string() + "/";
                   });
    EXPECT_TRUE(screen_shows(run.shots.at("during"), test.shown));
  }
}

TEST_F(ToolsTest, AUtilityThatCannotRunIsRefusedWithTheSystemsReason) {
  // Written without the execute permission, so the file is found but cannot be started: the
  // message is "can't run" with a reason, not "can't find".
  directory.write("tools/avail.exe", "#!/bin/sh\necho never\n");
  RunResult run =
      run_kelmar(after_about("key Alt+B\nshot refused\nkey Enter\nkey Alt+Z\n"
                             "shot size\n"));
  EXPECT_TRUE(screen_shows(run.shots.at("refused"), "can't run AVAIL.EXE"));
  EXPECT_TRUE(screen_shows(run.shots.at("refused"), "Permission denied"));
  EXPECT_TRUE(screen_shows(run.shots.at("size"), "Files in memory: 2 "));
}

// The store as a command may leave it: records typed in and not yet written.
int unsaved_records_then_directory() {
  // Runs in place of the whole program, so it must set up the settings, the screen mode and the
  // store itself before it calls the tool.
  app::reset_settings();
  runtime::set_screen_mode(runtime::ScreenMode::graphics_640x480);
  app::settings.start_directory = runtime::current_directory() + "/";
  // Built from the start directory, which must therefore be set first.
  app::settings.tools_directory = app::settings.start_directory + "tools/";
  store::create_store(1000 * 75);
  store::set_record_line(0, testing_support::record_line("Typed in"));
  store::records.record_count = 1;
  // This mark brings up the question; the typed record exists only in memory, not in kelmar.idx.
  store::records.modified = true;
  tools::directory();
  return 0;
}

TEST_F(ToolsTest, UnsavedChangesAreAskedAboutAndNoKeepsThem) {
  put_stand_in("listing.exe");
  struct Case {
    std::string answer;
    bool runs;
  };
  // Only N holds the utility back; Esc goes on just as Y does.
  for (const Case& test : {Case{"key n", false}, Case{"key Esc", true}, Case{"key y", true}}) {
    fs::remove(directory.path() / "started.txt");
    directory.write("kelmar.idx", testing_support::numbered_index(2));
    RunResult run = testing_support::run_headless(
        "shot question\n" + test.answer + "\nwait 10\nkey Enter\nwait 10\n",
        unsaved_records_then_directory);
    EXPECT_TRUE(screen_shows(run.shots.at("question"), "You have modified your index"));
    EXPECT_TRUE(screen_shows(run.shots.at("question"), "Continue anyways?"));
    EXPECT_EQ(fs::exists(directory.path() / "started.txt"), test.runs) << test.answer;
    if (test.runs) {
      // Two records from the index and the one the utility added; the typed one has given way to
      // them.
      EXPECT_EQ(store::records.record_count, 3) << "the default index, as the question warned";
      EXPECT_FALSE(store::records.modified);
    } else {
      EXPECT_EQ(store::records.record_count, 1);
      EXPECT_TRUE(store::records.modified);
      EXPECT_EQ(store::record_line(0), testing_support::record_line("Typed in"));
    }
  }
}

TEST_F(ToolsTest, AnEmptyStoreStaysEmptyAfterAUtility) {
  fs::remove(directory.path() / "kelmar.idx");
  put_stand_in("newfold.exe");
  run_kelmar(after_about("key Alt+T\nwait 10\nkey Enter\nwait 10\n"));
  // Proves that the utility did run, so the count of 0 below does not come from a failed start.
  EXPECT_TRUE(fs::exists(directory.path() / "started.txt"));
  EXPECT_EQ(store::records.record_count, 0) << "no reload when no records had been held";
}

// Whatever the utility does, the program comes back whole when it ends.
TEST_F(ToolsTest, AUtilityThatMisbehavesStillGivesTheProgramBack) {
  struct Case {
    const char* name;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"megabytes of binary", "head -c 3000000 /dev/urandom\n"},
      {"escape sequences of every kind",
       "printf '\\033[?1049h\\033[2J\\033[5;10r\\033[?25l\\033]0;title\\007\\033[31;1;7m"
       "\\033P+q\\033\\\\\\033[6n\\033c\\033[?1l\\033[999;999H'\n"},
      {"killed", "kill -KILL $$\n"},
      {"crashed", "kill -SEGV $$\n"},
      {"never reads its input", "exec 0<&-\necho done\n"},
      {"leaves a child behind", "sleep 30 &\necho $! > sleeper\n"},
  };
  for (const Case& test : cases) {
    write_program("tools/listing.exe", "#!/bin/sh\n" + test.body);
    // No case waits for a line, so the script sends no Enter.
    RunResult run =
        run_kelmar(after_about("key Alt+D\nwait 40\nshot after\nkey Alt+Z\n"
                               "shot size\n"));
    EXPECT_EQ(run.shots.at("after").mode(), runtime::ScreenMode::graphics_640x480) << test.name;
    EXPECT_TRUE(screen_shows(run.shots.at("size"), "Files in memory: 2 ")) << test.name;
  }
  // Only the last case writes this file, with the number of its background sleep. That would last
  // 30 seconds, far longer than process_gone waits, so finding it gone means that it was ended
  // early.
  std::string sleeper = directory.read("sleeper");
  // std::stoi throws on an empty string, so the test stops here if no number was written.
  ASSERT_FALSE(sleeper.empty());
  EXPECT_TRUE(process_gone(std::stoi(sleeper)));
}

// A script that is done while the utility waits for a key ends the run, and the utility too.
TEST_F(ToolsTest, ARunThatEndsWhileAUtilityWaitsEndsTheUtility) {
  // $$ is the script's own process number, saved before the read. The key script types nothing
  // more, so the read is still waiting when the run ends.
  write_program("tools/listing.exe", "#!/bin/sh\necho $$ > waiting\nread answer\n");
  RunResult run = run_kelmar(after_about("key Alt+D\nwait 10\n"));
  EXPECT_EQ(run.exit_status, 0);
  std::string waiting = directory.read("waiting");
  ASSERT_FALSE(waiting.empty());
  EXPECT_TRUE(process_gone(std::stoi(waiting)));
}

// The message's line end scrolls the text screen, so that the interpreter's first prompt
// comes on the bottom line below it.
TEST_F(ToolsTest, TheShellRunsOnTheTextScreenUnderTheMessageAndTheRecordsStay) {
  // The prompt has no line end, so it stays on the bottom line without scrolling the message
  // further up.
  write_program("shell.sh", "#!/bin/sh\nprintf 'STAND-IN PROMPT>'\nread answer\n");
  EnvironmentVariable comspec("COMSPEC", (directory.path() / "shell.sh").string());
  RunResult run =
      run_kelmar(after_about("key Alt+O\nwait 10\nshot shell\nkey Enter\nwait 10\n"
                             "shot back\nclick 24 8\nshot menu\nkey z\nshot size\n"));
  const platform::Framebuffer& shell = run.shots.at("shell");
  EXPECT_EQ(shell.mode(), runtime::ScreenMode::text_80x25);
  // The message is 31 characters, and 49 blanks fill the row to 80; the prompt below has 16 and
  // 64.
  EXPECT_EQ(text_row(shell, 23), "Type EXIT to return to program!" + std::string(49, ' '));
  EXPECT_EQ(shell.cell_attribute(23, 0), 0x0F) << "bright white on black";
  EXPECT_EQ(text_row(shell, 24), "STAND-IN PROMPT>" + std::string(64, ' '));
  EXPECT_EQ(shell.cell_attribute(24, 0), 0x07) << "the program's own colours";
  // The rows above the message must be blank: nothing of the program's picture shows through.
  for (int row = 0; row < 23; ++row) EXPECT_EQ(text_row(shell, row), std::string(80, ' '));
  EXPECT_EQ(run.shots.at("back").mode(), runtime::ScreenMode::graphics_640x350);
  EXPECT_TRUE(screen_shows(run.shots.at("back"), "Utilities"));
  EXPECT_TRUE(screen_shows(run.shots.at("menu"), "<R>ead")) << "a click opens the menu bar";
  EXPECT_TRUE(screen_shows(run.shots.at("size"), "Files in memory: 2 ")) << "the menu works";
  EXPECT_EQ(store::records.record_count, 2);
  EXPECT_FALSE(store::records.modified);
  EXPECT_GE(run.attention_signals(), 3) << "about, and before and after the shell";
}

// libvterm wrote past its 16 parameters on longer sequences and took the program down with
// the records in memory.
TEST_F(ToolsTest, AProgramPrintingSequencesWithManyParametersLeavesTheProgramRunning) {
  // The first sequence has 17 parameters, one more than 16. The second has no final letter, so it
  // is still open when the next escape arrives. SURVIVED is printed last and shows only if both
  // were got through.
  write_program("shell.sh",
                "#!/bin/sh\n"
                "printf '\\033[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17m'\n"
                "printf '\\033[:::::::::::::::::'\n"
                "printf '\\033[0mSURVIVED'\n"
                "read answer\n");
  EnvironmentVariable comspec("COMSPEC", (directory.path() / "shell.sh").string());
  RunResult run =
      run_kelmar(after_about("key Alt+O\nwait 10\nshot shell\nkey Enter\nwait 10\nkey Alt+Z\n"
                             "shot size\n"));
  EXPECT_TRUE(screen_shows(run.shots.at("shell"), "SURVIVED"));
  EXPECT_TRUE(screen_shows(run.shots.at("size"), "Files in memory: 2 "));
}

TEST_F(ToolsTest, AnInterpreterThatCannotStartComesStraightBack) {
  EnvironmentVariable comspec("COMSPEC", (directory.path() / "no such shell").string());
  // No wait and no Enter: no interpreter runs that would need an answer.
  RunResult run = run_kelmar(after_about("key Alt+O\nshot back\nkey Alt+Z\nshot size\n"));
  EXPECT_EQ(run.shots.at("back").mode(), runtime::ScreenMode::graphics_640x350);
  EXPECT_TRUE(screen_shows(run.shots.at("size"), "Files in memory: 2 "));
}

// The real shells: EXIT as the message says, exit, or Ctrl+D leaves them, after the user's own
// start-up file has been read.
// Each run waits for what it expects on the screen: the prompt that the user's start-up file
// sets, then the program's menu bar back.
TEST_F(ToolsTest, BashAndShLeaveOnExitInEitherCaseOrCtrlDAndReadTheUsersStartUpFile) {
  directory.write(".bashrc", "echo USER RC READ; PS1='READY> '\n");
  directory.write(".shrc", "echo USER RC READ; PS1='READY> '\n");
  // With COMSPEC unset, SHELL decides which shell is started.
  EnvironmentVariable comspec("COMSPEC", std::nullopt);
  EnvironmentVariable home("HOME", directory.path().string());
  // An interactive bash reads .bashrc from HOME, while a POSIX sh reads the file that ENV names;
  // both files print the same line and set the same prompt.
  EnvironmentVariable env("ENV", (directory.path() / ".shrc").string());
  for (std::string shell : {"/bin/bash", "/bin/sh"}) {
    // A system without one of the shells tests only the other.
    if (!fs::exists(shell)) continue;
    EnvironmentVariable shell_variable("SHELL", shell);
    for (std::string leave : {"type EXIT\nkey Enter", "type exit\nkey Enter", "key Ctrl+D"}) {
      RunResult run = run_kelmar(after_about("key Alt+O\nwait 200 for READY>\nshot shell\n" +
                                             leave + "\nwait 200 for Utilities\nshot back\n"));
      // Stops at the first failed run, before its shots are looked up.
      ASSERT_EQ(run.exit_status, 0) << shell << ": " << leave;
      bool read = false;
      // Every row is searched, since the line's place depends on what the shell printed before it.
      for (int row = 0; row < 25; ++row) {
        read =
            read || text_row(run.shots.at("shell"), row).find("USER RC READ") != std::string::npos;
      }
      EXPECT_TRUE(read) << shell;
      EXPECT_EQ(run.shots.at("back").mode(), runtime::ScreenMode::graphics_640x350)
          << shell << ": " << leave;
    }
  }
}

}  // namespace
