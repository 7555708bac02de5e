// The Print command as its user meets it, with the printout's bytes read back from the target.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "output/printer_stream.h"
#include "store/record_store.h"
#include "tests/platform/files/faulty_file_service.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"

namespace {

using testing_support::same_pixels;

using testing_support::after_about;
using testing_support::record_line;
using testing_support::run_kelmar;
using testing_support::RunResult;
using testing_support::ScratchDirectory;
using testing_support::screen_shows;

// The header's date and time, which the run's clock decides, as fixed texts.
std::string without_clock(const std::string& bytes) {
  // Built once, at the first call, and used again by the later ones.
  static const std::regex clock(R"(\d\d/\d\d/\d{4}    \d\d:\d\d:\d\d)");
  // Only the first clock is replaced. In a file with two printouts the second keeps its date and
  // time until the function is applied again.
  return std::regex_replace(bytes, clock, "DATE    TIME", std::regex_constants::format_first_only);
}

// The start of every printout, with the same fixed texts that without_clock() puts in. `count` is
// the number of records in memory, not of those printed: a Find that prints one of three still has
// 3 here.
std::string begun(std::string_view short_name, int count) {
  return std::string(output::setup_string) + output::header(short_name, count, "DATE", "TIME");
}

// SetUp writes `lines` as the index the program reads at its start. A test that wants other
// records writes kelmar.idx again, or changes `lines` and calls SetUp again, before it calls
// print().
class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override { directory.write("kelmar.idx", testing_support::index_bytes(lines)); }
  RunResult print(const std::string& script) {
    return run_kelmar(after_about(script), [this](platform::Options& options) {
      options.printer_target = printer_target;
    });
  }
  std::string printed() const {
    // A missing file is told apart from an empty one, so a test can check that the program never
    // created it. Only out.prn is looked at, whatever `printer_target` says.
    if (!std::filesystem::exists(directory.path() / "out.prn")) return "(nothing)";
    return without_clock(directory.read("out.prn"));
  }

  ScratchDirectory directory;
  // The letter p is in the Recipe of the first two records but not in that of the third, which the
  // Find tests rely on.
  std::vector<std::string> lines = {record_line("Apple pie", "Dessert", "Grandma", "7"),
                                    record_line("Leek soup", "Soup", "Kitchen Notes", "12"),
                                    record_line("Bread", "Baking", "Our Book", "103")};
  std::string printer_target = "out.prn";
};

TEST_F(PrintTest, IndexLayoutIsTheHeaderTheHeadingAndOneLinePerRecord) {
  // The mark takes the place of the first letter, so "Leek soup" becomes the mark and "eek soup".
  // The record still counts as one of the 3 files and keeps its number 2.
  lines[1][0] = store::deleted_mark;
  directory.write("kelmar.idx", testing_support::index_bytes(lines));
  RunResult run = print("key Alt+P\nshot output\nkey i\n");
  EXPECT_TRUE(screen_shows(run.shots.at("output"), "Kelmar v3.3- PRINT"));
  EXPECT_TRUE(screen_shows(run.shots.at("output"), "Output as ..."));
  // Byte for byte: the printer's setup, the header in double strike, the underlined heading, a
  // line a record (a deleted one with its mark) with its file number, the form feed and reset.
  EXPECT_EQ(
      printed(),
      "\x1B@\x1BM\x1Bl\x08\x1BN\x08\x1B~\x01"
      "\x1BG (3 files)                    DATE    TIME\x1BH\r\n"
      "\r\n"
      "\x1B-1          Recipe                Category         Source"
      "                Pg #  File #\x1B-0\r\n"
      "Apple pie                    Dessert          Grandma                     7       1\r\n"
      "\xFB"
      "eek soup                    Soup             Kitchen Notes              12       2\r\n"
      "Bread                        Baking           Our Book                  103       3\r\n"
      "\x0C\x1B@");
  // Printing must not make the records look changed.
  EXPECT_FALSE(store::records.modified);
}

TEST_F(PrintTest, FileNumbersOfManyRecordsEndInColumn83) {
  // 1234 records give numbers of one to four digits, so the test can compare a short number with a
  // long one.
  directory.write("kelmar.idx", testing_support::numbered_index(1234));
  print("key Alt+P\nkey i\n");
  std::string bytes = printed();
  std::string line_7 = output::index_line(record_line("Recipe 7"), 7);
  std::string line_1234 = output::index_line(record_line("Recipe 1234"), 1234);
  EXPECT_NE(bytes.find(line_7), std::string::npos);
  // Eight characters from offset 75 are columns 76 to 83: seven blanks and the 7, so the number
  // ends in column 83.
  EXPECT_EQ(line_7.substr(75, 8), "       7");
  // The ending is 3 bytes long, the form feed and the two of the reset. Going back by those and by
  // the length of the line finds the start of the last record's line.
  EXPECT_EQ(bytes.substr(bytes.size() - line_1234.size() - 3), line_1234 + output::ending());
}

TEST_F(PrintTest, EscInTheOutputQuestionPrintsRecordBlocksAndAllPrintsEveryOne) {
  // Esc leads to the All or Pick question, just as the key f does in the tests below.
  RunResult run = print("key Alt+P\nkey Esc\nshot mode\nkey a\n");
  EXPECT_TRUE(screen_shows(run.shots.at("mode"), "Kelmar v3.3 - PRINT"));
  EXPECT_TRUE(screen_shows(run.shots.at("mode"), "Print ALL or PICK?"));
  EXPECT_EQ(printed(), begun("", 3) + output::record_block(lines[0], 1) + "\x07" +
                           output::record_block(lines[1], 2) + "\x07" +
                           output::record_block(lines[2], 3) + "\x07" + output::ending());
}

TEST_F(PrintTest, PickAnsweringNoToEveryRecordSendsOnlyTheBells) {
  directory.write("kelmar.idx", testing_support::numbered_index(5));
  // One No for each of the five records, after which the printout ends by itself. The bell byte is
  // sent for a refused record too, so five bells stand between header and ending.
  print("key Alt+P\nkey f\nkey p\nkey n\nkey n\nkey n\nkey n\nkey n\n");
  EXPECT_EQ(printed(), begun("", 5) + "\x07\x07\x07\x07\x07" + output::ending());
}

TEST_F(PrintTest, PickQuestionNamesTheFileNumberAndTheRecipe) {
  // Esc in the All or Pick question is taken as Pick.
  RunResult run = print("key Alt+P\nkey f\nkey Esc\nkey n\nkey n\nshot third\nkey y\n");
  const platform::Framebuffer& third = run.shots.at("third");
  EXPECT_TRUE(screen_shows(third, "File #3 is ... "));
  EXPECT_TRUE(screen_shows(third, "'Bread'"));
  EXPECT_TRUE(screen_shows(third, "Print this one?"));
  // The first two bells belong to the records answered with No; the third follows the block of
  // Bread.
  EXPECT_EQ(printed(), begun("", 3) + "\x07\x07" + output::record_block(lines[2], 3) + "\x07" +
                           output::ending());
}

TEST_F(PrintTest, CancelInAPickQuestionEndsThePrintoutWithTheEnding) {
  print("key Alt+P\nkey f\nkey p\nkey y\nkey c\n");
  // Of the two bells the first follows the printed record and the second belongs to the question
  // that was cancelled. The third record is never asked about and sends nothing.
  EXPECT_EQ(printed(),
            begun("", 3) + output::record_block(lines[0], 1) + "\x07\x07" + output::ending());
}

TEST_F(PrintTest, HeaderNamesTheFileChosenLastWithoutItsDirectory) {
  directory.write("desserts.idx", testing_support::index_bytes({lines[0], lines[2]}));
  // The header is expected to count 2 files, so the three records read at the start must be gone
  // once desserts.idx is read.
  print("key Alt+C\nkey y\nkey Alt+R\ntype desserts.idx\nkey Enter\nkey Alt+P\nkey i\n");
  // The comparison stops before the blanks and the clock. The setup takes 13 bytes and the start
  // of double strike 2, which leaves 22, the length of "desserts.idx (2 files)".
  EXPECT_EQ(printed().substr(0, 37), begun("desserts.idx", 2).substr(0, 37));
}

TEST_F(PrintTest, CancelInTheOutputQuestionSendsNothing) {
  print("key Alt+P\nkey c\n");
  EXPECT_EQ(printed(), "(nothing)");
}

TEST_F(PrintTest, PrintoutsPileUpInTheFile) {
  // The first Print is cancelled and must add nothing, so only two printouts are expected in the
  // file.
  print("key Alt+P\nkey c\nkey Alt+P\nkey i\nkey Alt+P\nkey i\n");
  std::string one = begun("", 3) + output::index_heading() + output::index_line(lines[0], 1) +
                    output::index_line(lines[1], 2) + output::index_line(lines[2], 3) +
                    output::ending();
  // printed() has already replaced the first printout's clock. The fixed text no longer fits the
  // pattern, so this second call reaches the clock of the second printout.
  EXPECT_EQ(without_clock(printed()), one + one);
}

TEST_F(PrintTest, TargetThatCannotBeOpenedIsNotReady) {
  std::filesystem::create_directory(directory.path() / "folder");
  // A directory in place of the file, and a file in a directory that does not exist, each for the
  // plain stream and for a PDF. All four are refused right after Alt+P.
  for (const char* target : {"folder", "missing/out.prn", "pdf:folder", "pdf:missing/out.pdf"}) {
    printer_target = target;
    RunResult run = print("key Alt+P\nshot refusal\n");
    EXPECT_TRUE(screen_shows(run.shots.at("refusal"), "Printer not ready!")) << target;
    EXPECT_EQ(run.bells(), 1) << target;
  }
  // A refused target leaves nothing behind: no temporary file in the folder, and no directory made
  // for the missing path.
  EXPECT_TRUE(std::filesystem::is_empty(directory.path() / "folder"));
  EXPECT_FALSE(std::filesystem::exists(directory.path() / "missing"));
}

// Whether the print service has a default queue is asked once, and only when nothing else is
// set; a printout to that queue is tested against a real service in print_service_test.cpp.
TEST_F(PrintTest, WithNoTargetSetTheDefaultQueueIsAskedForOnceElseKelmarPrn) {
  struct Case {
    const char* name;
    const char* target;
    std::optional<bool> queue;  // nothing: the question is never asked
    const char* written;
  };
  const Case cases[] = {
      {"no queue", "", false, "kelmar.prn"},
      {"no way to ask", "", std::nullopt, "kelmar.prn"},
      {"a target set wins over the queue", "out.prn", true, "out.prn"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    for (const char* name : {"kelmar.prn", "out.prn"}) {
      // Otherwise a file written by an earlier case could pass for this one's.
      std::filesystem::remove(directory.path() / name);
    }
    int asked = 0;
    // Two printouts in one run: a count of 1 afterwards shows that the first answer was kept for
    // the second.
    run_kelmar(after_about("key Alt+P\nkey i\nkey Alt+P\nkey i\n"),
               [&](platform::Options& options) {
                 options.printer_target = test.target;
                 // With no value the option stays unset, which is the case of a program that has
                 // no way to ask.
                 if (test.queue) {
                   options.has_default_print_queue = [&] {
                     ++asked;
                     return *test.queue;
                   };
                 }
               });
    EXPECT_TRUE(std::filesystem::exists(directory.path() / test.written));
    // The first case gives 1. The second cannot ask, and in the third the target is set, so both
    // give 0.
    EXPECT_EQ(asked, test.queue && *test.target == '\0' ? 1 : 0) << "asked once, when needed";
  }
}

TEST_F(PrintTest, PrintoutFailingHalfWayShowsTheSystemsReason) {
  testing_support::FaultyFileService faulty;
  // Declared after `faulty`, so it is destroyed first and the faulty service is still alive when
  // it is taken out of use.
  testing_support::InstalledFileService installed(faulty);
  faulty.fail(testing_support::FileCall::write, ENOSPC, 0);
  RunResult run = print("key Alt+P\nkey i\nshot failed\nkey Enter\nkey Alt+Z\nshot size\n");
  EXPECT_TRUE(screen_shows(run.shots.at("failed"), "The printout failed:"));
  EXPECT_TRUE(screen_shows(run.shots.at("failed"), "No space left on device"));
  // The failure concerns the printout alone: all three records are still in memory and the program
  // answers the next command.
  EXPECT_TRUE(screen_shows(run.shots.at("size"), "Files in memory: 3 "));
  EXPECT_EQ(store::records.record_count, 3);
  EXPECT_FALSE(store::records.modified);
}

// The text of a PDF as pdftotext lays it out.
std::string pdf_text(const std::filesystem::path& pdf) {
  // The text is written next to the PDF, so it has to be removed again below: a test that lists
  // the directory afterwards expects only the index and the PDF.
  std::filesystem::path text = pdf.parent_path() / "pdf.txt";
  // The -layout option keeps the columns of a record on one line, and the patterns of the tests
  // depend on that.
  std::string command = "pdftotext -layout '" + pdf.string() + "' '" + text.string() + "'";
  if (std::system(command.c_str()) != 0) return "(pdftotext failed)";
  std::string bytes;
  std::FILE* file = std::fopen(text.c_str(), "rb");
  if (file == nullptr) return "(no text)";
  char buffer[4096];
  // The loop ends when fread returns 0; a last, shorter piece is appended with its own length.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    bytes.append(buffer, got);
  }
  std::fclose(file);
  std::filesystem::remove(text);
  return bytes;
}

std::vector<std::string> directory_names(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // The iterator gives the names in no fixed order, so they are sorted to be compared with a list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(PrintTest, PdfShowsTheHeadingAndEveryRecordLine) {
  // An older file is put there first to show that a PDF target is replaced, where a plain file is
  // appended to.
  directory.write("out.pdf", "an older printout");
  printer_target = "pdf:out.pdf";
  print("key Alt+P\nkey i\n");
  std::string text = pdf_text(directory.path() / "out.pdf");
  EXPECT_NE(text.find(" (3 files)"), std::string::npos) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(Recipe +Category +Source +Pg # +File #)")))
      << text;
  for (const char* line :
       {R"(Apple pie +Dessert +Grandma +7 +1)", R"(Leek soup +Soup +Kitchen Notes +12 +2)",
        R"(Bread +Baking +Our Book +103 +3)"}) {
    EXPECT_TRUE(std::regex_search(text, std::regex(line))) << line << "\n" << text;
  }
  // Nothing but the index and the PDF may remain, so a temporary file left from the writing would
  // show here.
  EXPECT_EQ(directory_names(directory.path()), (std::vector<std::string>{"kelmar.idx", "out.pdf"}));
}

TEST_F(PrintTest, PdfThatCannotBeWrittenWholeLeavesTheOldFile) {
  directory.write("out.pdf", "an older printout");
  printer_target = "pdf:out.pdf";
  testing_support::FaultyFileService faulty;
  testing_support::InstalledFileService installed(faulty);
  // The writes of the new PDF fail as on a full disk. The old file was put in place before, so it
  // must come through unchanged.
  faulty.fail(testing_support::FileCall::write, ENOSPC, 0);
  RunResult run = print("key Alt+P\nkey i\nshot failed\n");
  EXPECT_TRUE(screen_shows(run.shots.at("failed"), "No space left on device"));
  EXPECT_EQ(directory.read("out.pdf"), "an older printout");
  EXPECT_EQ(directory_names(directory.path()), (std::vector<std::string>{"kelmar.idx", "out.pdf"}));
}

TEST_F(PrintTest, RunEndingMidPrintoutLeavesNoHalfWrittenPdf) {
  directory.write("out.pdf", "an older printout");
  printer_target = "pdf:out.pdf";
  // The script ends while the Pick question waits.
  print("key Alt+P\nkey f\nkey p\nkey y\n");
  EXPECT_EQ(directory.read("out.pdf"), "an older printout");
  EXPECT_EQ(directory_names(directory.path()), (std::vector<std::string>{"kelmar.idx", "out.pdf"}));
}

TEST_F(PrintTest, CommandTargetGetsTheStreamOnItsStandardInput) {
  // dd copies its standard input to out.prn, where printed() can read it, and status=none keeps
  // its own report quiet. The bytes must equal those of a printout straight to a file.
  printer_target = "|dd of=out.prn status=none";
  print("key Alt+P\nkey i\n");
  EXPECT_EQ(printed(), begun("", 3) + output::index_heading() + output::index_line(lines[0], 1) +
                           output::index_line(lines[1], 2) + output::index_line(lines[2], 3) +
                           output::ending());
}

TEST_F(PrintTest, PdfGoesToACommandWhole) {
  // "pdf|" sends the command a PDF instead of the printer's stream. Text near the end of the
  // printout, such as File #3, shows that the PDF arrived complete enough to be read.
  printer_target = "pdf|dd of=piped.pdf status=none";
  print("key Alt+P\nkey f\nkey a\n");
  std::string text = pdf_text(directory.path() / "piped.pdf");
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(Recipe: Leek soup)"))) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(File #3)"))) << text;
}

TEST_F(PrintTest, PrintoutThatDoesNotArriveShowsWhy) {
  // An index line is 83 columns and a line end, 85 bytes, so 2000 of them make about 170,000
  // bytes. That is more than the 65,536 a Linux pipe holds by default, so a program that reads
  // nothing cannot go unnoticed.
  directory.write("kelmar.idx", testing_support::numbered_index(2000));
  struct Case {
    const char* target;
    const char* reason;
  };
  // Neither `false` nor `true` reads its input. An exit status other than 0 is the reason shown,
  // and only for a program that ended with 0 is it that it stopped reading. On /dev/full each
  // write fails for lack of space.
  const Case cases[] = {
      {"|false", "false ended with exit status 1"},
      {"|true", "true stopped reading the printout"},
      {"/dev/full", "No space left on device"},
  };
  for (const Case& test : cases) {
    printer_target = test.target;
    RunResult run = print("key Alt+P\nkey i\nshot failed\nkey Enter\nkey Alt+Z\nshot size\n");
    EXPECT_TRUE(screen_shows(run.shots.at("failed"), "The printout failed:")) << test.target;
    EXPECT_TRUE(screen_shows(run.shots.at("failed"), test.reason)) << test.target;
    EXPECT_TRUE(screen_shows(run.shots.at("size"), "Files in memory: 2000 ")) << test.target;
  }
}

TEST_F(PrintTest, MissingProgramIsNotReady) {
  // An unknown program with arguments, no program at all, and an unknown one for a PDF: each is
  // found out at Alt+P, before the layout is asked for.
  for (const char* target : {"|kelmar-no-such-program -o raw", "|", "pdf|kelmar-no-such-program"}) {
    printer_target = target;
    RunResult run = print("key Alt+P\nshot refusal\n");
    EXPECT_TRUE(screen_shows(run.shots.at("refusal"), "Printer not ready!")) << target;
  }
}

// Find to the printer: the Recipe field searched for "p" matches Apple pie and Leek soup.
constexpr const char* find_p = "key r\ntype p\nkey Enter\n";

TEST_F(PrintTest, FindPrintsEveryMatchAsARecordBlockWithTheBellAfterEach) {
  RunResult run =
      print(std::string("key Alt+F\nkey p\nshot mode\nkey a\n") + find_p + "shot count\n");
  EXPECT_TRUE(screen_shows(run.shots.at("mode"), "Kelmar v3.3 - PRINT"));
  EXPECT_TRUE(screen_shows(run.shots.at("mode"), "Print ALL or PICK?"));
  EXPECT_TRUE(screen_shows(run.shots.at("count"), "2 matches found!"));
  // In a Find these bells ring on the machine and are not sent to the printer: the bytes below
  // hold no bell between the blocks, unlike those of the Print command.
  EXPECT_EQ(run.bells(), 2);
  EXPECT_EQ(printed(), begun("", 3) + output::record_block(lines[0], 1) +
                           output::record_block(lines[1], 2) + output::ending());
}

// All draws nothing for a match it prints, where Pick clears the work area for its question
// and draws the status box again after it: yet answering Yes to every Pick question leaves
// the same screen under the closing alert, the same bells and the same bytes.
TEST_F(PrintTest, FindPrintingAllLeavesTheScreenAndBytesOfPickingEveryMatch) {
  for (int number = 1; number <= 30; ++number) {
    // Every third number gives a "Plum pie", 10 of the 30, and "Stew" has no p. With Apple pie and
    // Leek soup the search finds 12.
    lines.push_back(record_line(number % 3 == 0 ? "Plum pie " + std::to_string(number) : "Stew",
                                "Dessert", "Grandma", std::to_string(number)));
  }
  // Writes the index again, now with all 33 records; the one on disk still has the first three.
  SetUp();
  RunResult all = print(std::string("key Alt+F\nkey p\nkey a\n") + find_p + "shot count\n");
  std::string all_bytes = printed();
  // Printouts are appended, so without this the second run's file would hold both.
  std::filesystem::remove(directory.path() / "out.prn");
  std::string yes_to_each;
  // One Yes for each of the 12 matches, so the Pick run ends its search with no question left
  // open.
  for (int match = 0; match < 12; ++match) yes_to_each += "key y\n";
  RunResult picked =
      print(std::string("key Alt+F\nkey p\nkey p\n") + find_p + yes_to_each + "shot count\n");
  EXPECT_TRUE(screen_shows(all.shots.at("count"), "12 matches found!"));
  EXPECT_TRUE(same_pixels(all.shots.at("count"), picked.shots.at("count")));
  EXPECT_EQ(all.bells(), picked.bells());
  // printed() replaces the clock in both, so the two runs may start at different seconds.
  EXPECT_EQ(all_bytes, printed());
}

TEST_F(PrintTest, FindPrintsThePickedMatches) {
  // No to Apple pie and Yes to Leek soup: the closing count is still 2, since it counts the
  // matches and not the printed blocks.
  RunResult run = print(std::string("key Alt+F\nkey p\nkey p\n") + find_p +
                        "shot first\nkey n\nkey y\nshot count\n");
  EXPECT_TRUE(screen_shows(run.shots.at("first"), "File #1 is ... "));
  EXPECT_TRUE(screen_shows(run.shots.at("first"), "'Apple pie'"));
  EXPECT_TRUE(screen_shows(run.shots.at("count"), "2 matches found!"));
  EXPECT_EQ(printed(), begun("", 3) + output::record_block(lines[1], 2) + output::ending());

  // Esc is taken as Pick. Cancel at the first match ends the search, and that match is counted
  // although it was not printed.
  RunResult cancelled =
      print(std::string("key Alt+F\nkey p\nkey Esc\n") + find_p + "key c\nshot count\n");
  EXPECT_TRUE(screen_shows(cancelled.shots.at("count"), "1 matches found!"));
}

TEST_F(PrintTest, FindEndedBeforeItsSearchStillEndsThePrintout) {
  // Esc leaves the question for the field; the other keys choose a field and enter an empty text.
  // The header has been sent by then, so the ending must still follow it.
  for (const char* keys : {"key Esc\n", "key r\nkey Enter\n"}) {
    std::filesystem::remove(directory.path() / "out.prn");
    RunResult run = print(std::string("key Alt+F\nkey p\nkey a\n") + keys + "shot after\n");
    EXPECT_EQ(printed(), begun("", 3) + output::ending()) << keys;
    EXPECT_FALSE(screen_shows(run.shots.at("after"), "matches found!")) << keys;
  }
}

// The failure of one printout is no state of the next command: Find to the screen searches.
TEST_F(PrintTest, FindOnTheScreenAfterAFailedPrintoutShowsItsMatches) {
  directory.write("kelmar.idx", testing_support::numbered_index(2000));
  printer_target = "/dev/full";
  RunResult run = print(
      "key Alt+P\nkey i\nshot failed\nkey Enter\nkey Alt+F\nkey s\n"
      "key r\ntype 17\nkey Enter\nshot card\n");
  EXPECT_TRUE(screen_shows(run.shots.at("failed"), "The printout failed:"));
  // Among the names "Recipe 1", "Recipe 2" and so on, the first that contains 17 is "Recipe 17",
  // so the first card must show that file number.
  EXPECT_EQ(testing_support::read_text(run.shots.at("card"), 168, 116, 3), "#17");
}

TEST_F(PrintTest, FindToAPrinterThatIsNotReadyAsksNothingMore) {
  std::filesystem::create_directory(directory.path() / "folder");
  printer_target = "folder";
  // Enter closes the refusal, and the second shot then shows that neither the All or Pick question
  // nor the one for the field comes after it.
  RunResult run = print("key Alt+F\nkey p\nshot refusal\nkey Enter\nshot after\n");
  EXPECT_TRUE(screen_shows(run.shots.at("refusal"), "Printer not ready!"));
  EXPECT_FALSE(screen_shows(run.shots.at("after"), "Print ALL or PICK?"));
  EXPECT_FALSE(screen_shows(run.shots.at("after"), "Search for"));
  EXPECT_TRUE(std::filesystem::is_empty(directory.path() / "folder"));
}

}  // namespace
