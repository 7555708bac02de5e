// The command line as Linux programs have it, and what the start of a run makes of it: the
// folder to start in, the user's collection folder, the printer target from the option, the
// environment and the settings file.

#include "platform/options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "platform/run.h"
#include "tests/support/child_process.h"
#include "tests/support/current_machine.h"
#include "tests/support/harness.h"

namespace fs = std::filesystem;

namespace {

using platform::CommandLineAction;
using platform::parse_command_line;

// A final newline adds no empty entry, so back() is the last line that has text before its
// newline, and an empty text gives no lines at all.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Options, HelpHasTheGnuLayoutWithEveryOptionOnALineOfItsOwn) {
  const std::vector<command_line::SubcommandSummary> subcommands = {
      {"export", "[OPTION]... INDEX [OUT]", "write the records"},
      {"find", "[OPTION]... TEXT INDEX", "print the records found"}};
  platform::CommandLine help = parse_command_line({"--help"}, subcommands);
  EXPECT_EQ(help.action, CommandLineAction::show_text);
  const std::vector<std::string> lines = lines_of(help.text);
  // An assertion, not an expectation: the fixed indices 0 to 3 below would read past the end of a
  // shorter list.
  ASSERT_GE(lines.size(), 10u) << help.text;
  EXPECT_EQ(lines[0], "Usage: kelmar [OPTION]... [DIR|FILE]");
  EXPECT_EQ(lines[1], "  or:  kelmar export [OPTION]... INDEX [OUT]");
  EXPECT_EQ(lines[2], "  or:  kelmar find [OPTION]... TEXT INDEX");
  EXPECT_TRUE(lines[3].starts_with("Keep an index of where your recipes are printed")) << lines[3];
  EXPECT_EQ(lines.back(), "Full documentation: man kelmar");
  // In GNU order and words: the options, --help and --version last, then the subcommands.
  const std::vector<std::string> expected_in_order = {
      "Options:",
      "      --collection ",
      "      --printer=TARGET ",
      "      --headless ",
      "      --script=FILE ",
      "      --screenshot=FILE ",
      "      --sound-log=FILE ",
      "      --memory=BYTES ",
      "      --adapter=CLASS ",
      "      --no-mouse ",
      "      --fullscreen ",
      "      --scale=MODE ",
      "  -h, --help                  display this help and exit",
      "      --version               output version information and exit",
      "Subcommands, on index files without a window (kelmar SUBCOMMAND --help):",
      "  export   write the records",
      "  find     print the records found",
      "Exit status: "};
  // `at` is kept from one start to the next, so each search goes on from the line of the match
  // before and a line out of order counts as missing. Once a start is not found, `at` stays at
  // lines.size() and the later ones fail with it, so the first failure is the one to look at.
  std::size_t at = 0;
  for (const std::string& start : expected_in_order) {
    while (at < lines.size() && !lines[at].starts_with(start)) ++at;
    EXPECT_LT(at, lines.size()) << "no \"" << start << "\" in its place in\n" << help.text;
  }
  for (const std::string& line : lines) {
    // size() counts bytes, so a character outside ASCII in the help would use up more than one of
    // the 80.
    EXPECT_LE(line.size(), 80u) << line;
    for (const char* noise : {"REQUIRED", "{", "Print this help"}) {
      EXPECT_EQ(line.find(noise), std::string::npos) << line;
    }
  }
}

TEST(Options, VersionNamesTheProgramItsCopyrightAndItsLicence) {
  platform::CommandLine version = parse_command_line({"--version"});
  EXPECT_EQ(version.action, CommandLineAction::show_text);
  const std::vector<std::string> lines = lines_of(version.text);
  // Exactly three lines are asked for, so a warranty note or a blank line added to the version
  // text fails here before lines[2] is read.
  ASSERT_EQ(lines.size(), 3u) << version.text;
  EXPECT_EQ(lines[0], "kelmar 3.3");
  EXPECT_EQ(lines[1], "Copyright (C) 2026 The Kelmar developers.");
  EXPECT_TRUE(lines[2].starts_with("License: proprietary")) << lines[2];
}

TEST(Options, ValuesComeAfterAnEqualsSignOrAsTheNextWord) {
  // Both spellings have to give the same result: "--memory=7500" is one word, "--memory" and
  // "7500" are two. The blank inside "pdf:a b.pdf" stays in the value, since words come already
  // separated and are not split again.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--printer=pdf:a b.pdf", "--memory=7500", "--adapter=2", "dir"},
        std::vector<std::string>{"--printer", "pdf:a b.pdf", "--memory", "7500", "--adapter", "2",
                                 "dir"}}) {
    platform::CommandLine line = parse_command_line(words);
    ASSERT_EQ(line.action, CommandLineAction::run) << line.text;
    EXPECT_EQ(line.options.printer_target, "pdf:a b.pdf");
    EXPECT_EQ(line.options.memory_bytes, 7500);
    EXPECT_EQ(line.options.adapter_class, 2);
    EXPECT_EQ(line.start_path, "dir");
  }
  // None of these four takes a value, so the word after each is read as an option of its own:
  // "--collection" does not swallow "--fullscreen".
  platform::CommandLine flags =
      parse_command_line({"--headless", "--no-mouse", "--collection", "--fullscreen"});
  EXPECT_TRUE(flags.options.headless);
  EXPECT_FALSE(flags.options.mouse);
  EXPECT_TRUE(flags.collection);
  EXPECT_EQ(flags.options.window.start, platform::WindowStart::full_screen);
  // Without --scale the result is empty and not one of the modes, which lets a caller tell "not
  // given" from "sharp" or "integer".
  EXPECT_EQ(flags.scale, std::nullopt);
  EXPECT_EQ(parse_command_line({"--scale=integer"}).scale, platform::PictureScale::integer);
  EXPECT_EQ(parse_command_line({"--scale", "sharp"}).scale, platform::PictureScale::sharp);
}

TEST(Options, AMistakeIsNamedWithAPointerToHelp) {
  struct Case {
    std::vector<std::string> words;
    const char* message;
  };
  // An unknown option is named without its value, so "--bogus=1" is reported as '--bogus'. The
  // word after an option that needs a value is taken as that value even when it starts with a
  // dash: "--adapter" "-1" is a bad number, not an unknown option '-1'. A value that is missing,
  // empty or made of blanks gives the same message for --printer. One operand is allowed, so of
  // "one" "two" the second is the one named, and an empty word counts as an operand with an empty
  // name.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1", "dir"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--script"}, "--script needs a FILE"},
      {{"--headless", "--printer"}, "--printer needs a TARGET"},
      {{"--printer="}, "--printer needs a TARGET"},
      {{"--printer", " \t "}, "--printer needs a TARGET"},
      {{"--screenshot="}, "--screenshot needs a FILE"},
      {{"--memory"}, "--memory needs BYTES"},
      {{"--memory=12k"}, "--memory needs a whole number, not '12k'"},
      {{"--adapter", "-1"}, "--adapter needs a whole number, not '-1'"},
      {{"one", "two"}, "extra operand 'two'"},
      {{"--scale=big"}, "--scale needs sharp or integer, not 'big'"},
      {{""}, "the folder or file to start in has an empty name"},
  };
  for (const Case& c : cases) {
    platform::CommandLine line = parse_command_line(c.words);
    EXPECT_EQ(line.action, CommandLineAction::usage_error) << c.words[0];
    // The whole text is compared, with the "kelmar: " in front and the newline at the end, so a
    // second message or a changed pointer to the help fails as well.
    EXPECT_EQ(line.text, std::string("kelmar: ") + c.message +
                             "\nTry 'kelmar --help' for more information.\n");
  }
}

TEST(Options, AWordCloseToASubcommandIsNamedAsOneUnlessItIsAFile) {
  // Only the names matter for the guess, so usage and summary stay empty.
  const std::vector<command_line::SubcommandSummary> subcommands = {
      {"export", "", ""}, {"import", "", ""}, {"list", "", ""}};
  testing_support::ScratchDirectory scratch;
  struct Case {
    std::vector<std::string> words;
    const char* meant;  // nothing: not taken for a subcommand
  };
  // "exprt" and "lst" lack a letter, "Import" differs in case and "lsit" has two neighbours
  // swapped; these are close enough. "test" differs from "list" in two letters, t for l and e for
  // i, and is left alone, as is "xyz". The words are looked for in the directory the tests run in,
  // so these cases count on no file or folder of such a name being there.
  const Case cases[] = {
      {{"exprt", "x.idx"}, "export"},
      {{"exprt"}, "export"},
      {{"Import"}, "import"},
      {{"lsit"}, "list"},
      {{"--headless", "lst"}, "list"},
      {{"xyz"}, nullptr},
      {{"test"}, nullptr},
  };
  for (const Case& c : cases) {
    platform::CommandLine line = parse_command_line(c.words, subcommands);
    // The mistyped word is the last one, as in "--headless lst", except in the case that ends in
    // "x.idx", where it is the first.
    const std::string& word = c.words.back() == "x.idx" ? c.words.front() : c.words.back();
    const std::string named =
        "'" + word + "' is not a folder, a file or a subcommand; did you mean '";
    if (c.meant) {
      EXPECT_EQ(line.action, CommandLineAction::usage_error) << word;
      EXPECT_TRUE(line.text.starts_with("kelmar: " + named + c.meant + "'?\nTry 'kelmar --help'"))
          << line.text;
    } else {
      // Only the absence of a guess is checked here; the action for such a word is left open.
      EXPECT_EQ(line.text.find("did you mean"), std::string::npos) << line.text;
    }
  }
  // A folder or a file that is there is one, however it is named.
  fs::create_directory(scratch.path() / "exprt");
  scratch.write("lsit", "");
  // The child changes its directory so that the two names exist as relative paths, while the tests
  // that follow keep theirs. It ends with 3 when the directory cannot be entered and with 1 when a
  // word is not accepted, so the status tells the two apart.
  int status = testing_support::in_child([&] {
    if (::chdir(scratch.path().c_str()) != 0) return 3;
    for (const char* word : {"exprt", "lsit"}) {
      if (parse_command_line({word}, subcommands).action != CommandLineAction::run) return 1;
    }
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// The whole start of a run in a child process (it changes its directory and environment):
// the program of the run writes what it was given to `report`.
struct Started {
  int exit_status = -1;
  // Stays empty when the run was refused before its program was called, which is how the tests
  // tell a refusal from a start.
  std::string report;
  // Everything the child wrote to standard error, so a comparison with the whole string also
  // proves that nothing else was printed.
  std::string errors;
};

Started start(const fs::path& scratch, std::vector<std::string> words,
              const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  // The lambda given to run_main captures nothing and can reach only what has static storage,
  // hence the static. It is set again on each call because every test has a scratch directory of
  // its own.
  static fs::path report_path;
  report_path = scratch / "report.txt";
  fs::path errors_path = scratch / "errors.txt";
  // A refused run writes no report, so one left by an earlier call in the same test would be read
  // as its own. The errors file needs no such step, as O_TRUNC empties it.
  fs::remove(report_path);
  words.insert(words.begin(), {"kelmar", "--headless"});
  int status = testing_support::in_child([&] {
    // Standard error is turned to the file before run_main is called, so messages about the
    // command line and the settings file are caught too.
    int errors = ::open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(errors, STDERR_FILENO);
    // Values from the session the tests run in would otherwise decide the result. They are removed
    // before the loop below sets the ones asked for; HOME is not in the list, so it is inherited
    // unless the caller gives it.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "KELMAR_PRINTER"}) {
      ::unsetenv(name);
    }
    // An empty value sets the variable to an empty string, which is not the same as leaving it
    // out: an empty KELMAR_PRINTER is refused, an unset one is passed over.
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    // Laid out as main gets it: pointers to writable characters with a null pointer at the end
    // that the count leaves out. They point into `words`, which must not change from here on.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // This stands in for the program and runs inside the started process, so it sees the directory
    // and the options as the start has settled them. It writes three lines: the directory, the
    // printer target, and "ask" or nothing.
    return platform::run_main(static_cast<int>(words.size()), argv.data(), [] {
      const platform::Options& options = platform::machine().options;
      std::ofstream report_file(report_path);
      report_file << runtime::current_directory() << "\n"
                  << options.printer_target << "\n"
                  << (options.has_default_print_queue ? "ask" : "") << "\n";
      // The fourth line is written only when an index was given, so report() matches the other
      // runs as it is.
      if (!options.index_file.empty()) report_file << options.index_file << "\n";
      return 0;
    });
  });
  // A file that is not there reads as an empty string, which is what a refused run leaves for its
  // report.
  auto read = [](const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  return {status, read(report_path), read(errors_path)};
}

// The text start() should bring back for a run without an index: for a folder /a/b, no printer and
// `asks` set it is "/a/b", an empty line and "ask". The path is made canonical because a temporary
// directory may be reached through a symbolic link. canonical() throws for a folder that does not
// exist, so check that first.
std::string report(const fs::path& directory, const std::string& printer, bool asks = false) {
  return fs::canonical(directory).string() + "\n" + printer + "\n" + (asks ? "ask" : "") + "\n";
}

// Each test gets a fresh home folder to hand over as HOME, so a collection folder or settings file
// made by one test is not seen by the next, and the real home stays out of it.
class StartOfARun : public ::testing::Test {
 protected:
  testing_support::ScratchDirectory scratch;
  // Built from `scratch`, so it has to be declared after it: members are initialised in the order
  // of their declaration.
  fs::path home = scratch.path() / "home";
  void SetUp() override { fs::create_directories(home); }
};

TEST_F(StartOfARun, StartsInTheFolderGivenOrRefusesItInOneLine) {
  fs::create_directory(scratch.path() / "collection");
  Started in_folder = start(scratch.path(), {"collection"}, {{"HOME", home.string()}});
  EXPECT_EQ(in_folder.exit_status, 0);
  EXPECT_EQ(in_folder.report, report(scratch.path() / "collection", "", true));

  Started missing = start(scratch.path(), {"missing"}, {{"HOME", home.string()}});
  EXPECT_EQ(missing.exit_status, 2);
  EXPECT_EQ(missing.report, "") << "the program never started";
  EXPECT_EQ(missing.errors, "kelmar: cannot open missing: No such file or directory\n");

  // --collection takes no value, so "collection" is an operand here, and two places to start in
  // contradict each other. A file as the operand is accepted, as the next test shows.
  Started both = start(scratch.path(), {"--collection", "collection"}, {{"HOME", home.string()}});
  EXPECT_EQ(both.exit_status, 2);
  EXPECT_EQ(both.report, "");
  EXPECT_TRUE(both.errors.starts_with("kelmar: --collection and a folder cannot go together"))
      << both.errors;
}

// kelmar FILE starts in the file's folder with the file as the index of the start-up load;
// the report's fourth line is the index given.
TEST_F(StartOfARun, AFileGivenIsTheIndexAndItsFolderTheStartWhateverTheCollection) {
  fs::create_directories(scratch.path() / "books");
  scratch.write("books/soups.idx", std::string(75, 'x') + "\r\n");
  const fs::path books = fs::canonical(scratch.path() / "books");
  // A relative path, the same with --collection, and an absolute path must give one and the same
  // report, with the index as a full canonical path.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"books/soups.idx"},
        std::vector<std::string>{"--collection", "books/soups.idx"},
        std::vector<std::string>{(books / "soups.idx").string()}}) {
    Started run = start(scratch.path(), words, {{"HOME", home.string()}});
    EXPECT_EQ(run.exit_status, 0) << words.back() << run.errors;
    EXPECT_EQ(run.report, report(books, "", true) + (books / "soups.idx").string() + "\n");
  }
  // start() unsets XDG_DATA_HOME, so this is where --collection would have made its folder had the
  // file not taken precedence.
  EXPECT_FALSE(fs::exists(home / ".local/share/kelmar")) << "the collection folder is not made";
}

TEST_F(StartOfARun, AFileThatCannotBeReadIsRefusedInOneLine) {
  scratch.write("locked.idx", "x");
  fs::permissions(scratch.path() / "locked.idx", fs::perms::none);
  // Nothing opens this pipe for writing, so a run that opened it for plain reading would block and
  // the test would hang.
  ASSERT_EQ(::mkfifo((scratch.path() / "pipe.idx").c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* reason;
  };
  for (const Case& c :
       {Case{"pipe.idx", "not a regular file"}, Case{"/dev/null", "not a regular file"},
        Case{"locked.idx", "Permission denied"}}) {
    if (c.name == std::string("locked.idx") && ::geteuid() == 0) continue;  // root reads it
    Started refused = start(scratch.path(), {c.name}, {{"HOME", home.string()}});
    EXPECT_EQ(refused.exit_status, 2) << c.name;
    EXPECT_EQ(refused.report, "") << c.name;
    // The message repeats the name as it was typed, not a resolved path, and gives the reason
    // after it.
    EXPECT_EQ(refused.errors,
              std::string("kelmar: cannot open ") + c.name + ": " + c.reason + "\n");
  }
}

TEST_F(StartOfARun, AFolderTheUserCannotEnterIsRefused) {
  fs::path locked = scratch.path() / "locked";
  fs::create_directory(locked);
  fs::permissions(locked, fs::perms::owner_all);
  // The change of user is made in a child because it holds for the rest of the process. start()
  // makes its own child inside this one, so the run inherits the changed user.
  int status = testing_support::in_child([&] {
    if (!testing_support::as_a_user_who_cannot_write(locked)) {
      return testing_support::child_cannot_test;
    }
    // The report and errors files are written by the user the child has become, so they go to the
    // common temporary directory and not to the scratch directory.
    Started refused = start(fs::temp_directory_path(), {locked.string()});
    return refused.exit_status;
  });
  // The skip has to be called out here: the child can hand back only its exit status, and
  // child_cannot_test is the one that stands for "no result".
  if (status == testing_support::child_cannot_test) GTEST_SKIP() << "the folder stays open";
  EXPECT_EQ(status, 2);
}

TEST_F(StartOfARun, TheCollectionFolderIsMadeEmptyInTheUsersDataHome) {
  struct Case {
    std::string data_home;
    fs::path expected;
  };
  // An absolute XDG_DATA_HOME is used with "kelmar" added; a relative and an empty one both fall
  // back to .local/share under HOME. The last two cases share a folder, so the third run finds it
  // already there and must still succeed.
  const Case cases[] = {
      {(scratch.path() / "data").string(), scratch.path() / "data/kelmar"},
      {"relative/data", home / ".local/share/kelmar"},
      {"", home / ".local/share/kelmar"},
  };
  for (const Case& c : cases) {
    Started run = start(scratch.path(), {"--collection"},
                        {{"HOME", home.string()}, {"XDG_DATA_HOME", c.data_home}});
    EXPECT_EQ(run.exit_status, 0) << c.data_home << run.errors;
    // Asserted because report() below would throw on a folder that is missing.
    ASSERT_TRUE(fs::is_directory(c.expected)) << c.data_home;
    EXPECT_EQ(run.report, report(c.expected, "", true));
    EXPECT_TRUE(fs::is_empty(c.expected));
  }
  // With XDG_DATA_HOME unset and HOME empty there is no place to make the folder in, so the run is
  // refused with a message that mentions HOME.
  Started homeless = start(scratch.path(), {"--collection"}, {{"HOME", ""}});
  EXPECT_EQ(homeless.exit_status, 2);
  EXPECT_NE(homeless.errors.find("HOME"), std::string::npos) << homeless.errors;
}

TEST_F(StartOfARun, ThePrinterIsTheOptionThenTheEnvironmentThenTheSettingsFile) {
  fs::create_directories(home / ".config/kelmar");
  std::ofstream(home / ".config/kelmar/settings") << "# printer\nsize = 3\nprinter = file.prn\n";
  struct Case {
    std::vector<std::string> words;
    const char* environment;
    const char* expected;
  };
  // Each case takes away the strongest source of the one before: the option beats the environment,
  // the environment beats the file, and the file counts when it is alone.
  const Case cases[] = {
      {{"--printer=option.prn"}, "env.prn", "option.prn"},
      {{}, "env.prn", "env.prn"},
      {{}, nullptr, "file.prn"},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> environment = {{"HOME", home.string()}};
    if (c.environment) environment.emplace_back("KELMAR_PRINTER", c.environment);
    Started run = start(scratch.path(), c.words, environment);
    EXPECT_EQ(run.exit_status, 0);
    // `asks` keeps its default of false: once a target is known from any of the three sources, the
    // third line of the report is empty.
    EXPECT_EQ(run.report, report(scratch.path(), c.expected)) << c.expected;
    // The bad line is named each time, and the good one still counts.
    EXPECT_EQ(run.errors, "kelmar: " + (home / ".config/kelmar/settings").string() +
                              ":2: unknown setting \"size\"\n");
  }
}

// Blanks around a target go, and a target of blanks alone is refused as the settings file
// refuses it: a usage error, never a file named " " in the start directory.
TEST_F(StartOfARun, APrinterTargetIsTrimmedAndABlankOneIsAUsageError) {
  struct Case {
    std::vector<std::string> words;
    const char* environment;  // nullptr: unset
    const char* expected;     // nullptr: refused
    const char* named;
  };
  // The option and the variable are trimmed alike, and each refusal names the source the blank
  // target came from. In the last case the blank variable is no mistake, because the option has
  // already settled the target.
  const Case cases[] = {
      {{"--printer", "  option.prn "}, nullptr, "option.prn", ""},
      {{}, " env.prn\t", "env.prn", ""},
      {{"--printer= "}, nullptr, nullptr, "--printer needs a TARGET"},
      {{}, "  ", nullptr, "KELMAR_PRINTER needs a TARGET"},
      {{}, "", nullptr, "KELMAR_PRINTER needs a TARGET"},
      {{"--printer=option.prn"}, " ", "option.prn", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> environment = {{"HOME", home.string()}};
    if (c.environment) environment.emplace_back("KELMAR_PRINTER", c.environment);
    Started run = start(scratch.path(), c.words, environment);
    // A case without words must have an environment value, since adding a null pointer to a string
    // is undefined; the cases above keep to this.
    std::string shown =
        c.words.empty() ? std::string("KELMAR_PRINTER=") + c.environment : c.words[0];
    if (c.expected != nullptr) {
      EXPECT_EQ(run.exit_status, 0) << shown << run.errors;
      EXPECT_EQ(run.report, report(scratch.path(), c.expected)) << shown;
    } else {
      EXPECT_EQ(run.exit_status, 2) << shown;
      EXPECT_EQ(run.report, "") << shown << ": the program never started";
      EXPECT_EQ(run.errors,
                std::string("kelmar: ") + c.named + "\nTry 'kelmar --help' for more information.\n")
          << shown;
    }
  }
}

}  // namespace
