// Import as a user meets it on large and odd inputs: what it holds in memory while it reads,
// the headers spreadsheets write, an input that is the index itself, code 00 and its picture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/interchange/command_line.h"

namespace {

using namespace command_line_testing;

const std::string header = "recipe,category,source,page,deleted\r\n";

// Rows of the numbered records "Recipe number N".
std::string numbered_rows(int first, int count) {
  // Each row takes exactly one line, so the tests can work out line numbers from the counts they
  // pass. The page stays within 1 to 999: number 998 gives page 999 and number 999 gives page 1
  // again.
  std::string csv;
  for (int number = first; number < first + count; ++number) {
    csv += "Recipe number " + std::to_string(number) + ",Dessert,Cookbook " +
           std::to_string(number % 977) + "," + std::to_string(1 + number % 999) + ",false\r\n";
  }
  return csv;
}

// The sanitizers' own memory is counted in the program's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool memory_is_the_programs = false;
#else
// Turns off the peak memory checks alone; statuses, messages and written files are compared in
// either build.
constexpr bool memory_is_the_programs = true;
#endif

// The program's most memory is counted from its fork, so the test holds no large text then.
TEST_F(CommandLine, AFieldLongerThanAnyColumnIsRefusedAsItIsReadWithoutBeingHeld) {
  // 20 << 20 is 20971520. Each line of the field is the three bytes "x,\n", which makes the
  // 62914560 characters the message must name.
  const std::size_t line_feeds = 20 << 20;
  {
    // After rows enough for several parts, a quoted recipe of 60 MiB over 20 million lines,
    // then a category of 30 MiB on one line.
    std::string csv = header + numbered_rows(0, 99999) + "a,b,c,1,false\r\n\"";
    // The commas and line feeds stand inside the quotes, so they belong to the one field and end
    // neither it nor its row.
    for (std::size_t line = 0; line < line_feeds; ++line) csv += "x,\n";
    csv += "\",b,c,1,false\r\nd," + std::string(30 << 20, 'e') + ",f,2,false\r\n";
    // A good stretch and then a page out of range show that reading goes on, with the right line
    // count, after both oversized fields.
    csv += numbered_rows(0, 3) + "g,h,i,1000,false\r\n";
    put(place_ / "huge.csv", csv);
  }
  const std::size_t after_field = 100002 + line_feeds + 1;
  for (const char* command :
       {"exec kelmar import huge.csv huge.idx", "exec kelmar import - huge.idx < huge.csv"}) {
    // With exec the shell becomes kelmar instead of starting it as a child, so the process that
    // was run is the program itself. The redirection lets the second command read the file without
    // the test holding its text.
    Ran ran = run({"sh", "-c", command});
    const std::string shown =
        std::string(command).find('<') != std::string::npos ? "standard input" : "huge.csv";
    EXPECT_EQ(ran.status, 1) << ran.error;
    EXPECT_EQ(ran.error, "kelmar import: " + shown +
                             ":100002: recipe is 62914560 characters long; its column holds 28\n"
                             "kelmar import: " +
                             shown + ":" + std::to_string(after_field) +
                             ": category is 31457280 characters long; its column holds 16\n"
                             "kelmar import: " +
                             shown + ":" + std::to_string(after_field + 4) +
                             ": the page \"1000\" is not a whole number from 1 to 999\n"
                             "kelmar import: nothing written; huge.idx not made\n");
    // The refused import leaves neither an index nor any other file beside its input.
    EXPECT_EQ(names_here(), std::vector<std::string>{"huge.csv"});
    if (memory_is_the_programs) {
      // 40 MiB is less than the 60 MiB recipe alone, so a program that held the whole field would
      // fail here.
      EXPECT_LT(ran.peak_kib, 40 << 10) << command;
    }
  }
}

TEST_F(CommandLine, AnImportHoldsAtMostTwiceTheIndexItWritesInEachFormat) {
  put(place_ / "many.csv", header + numbered_rows(0, 500000));
  Ran ran = kelmar({"import", "many.csv", "many.idx"});
  ASSERT_EQ(ran.status, 0) << ran.error;
  const std::string index = contents_of(place_ / "many.idx");
  const auto index_kib = static_cast<long>(index.size() / 1024);
  // Every record takes 77 bytes whatever its text, so the index is 38500000 bytes. That is 37597
  // whole KiB, and the peak must stay under 75194 KiB.
  EXPECT_EQ(index.size(), 77u * 500000);
  if (memory_is_the_programs) {
    EXPECT_LT(ran.peak_kib, 2 * index_kib);
  }
  // Each round exports the index as it stands and imports it over itself, so the second round
  // starts from what the first one wrote. A loss in either direction shows as a difference from
  // the first index.
  for (const char* in : {"many.jsonl", "many.json"}) {
    ASSERT_EQ(kelmar({"export", "many.idx", in}).status, 0);
    Ran again = kelmar({"import", "--replace", in, "many.idx"});
    EXPECT_EQ(again.status, 0) << again.error;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, 38.5 MB each, when
    // they differ.
    EXPECT_TRUE(contents_of(place_ / "many.idx") == index) << in;
    if (memory_is_the_programs) {
      EXPECT_LT(again.peak_kib, 2 * index_kib) << in;
    }
    fs::remove(place_ / in);
  }
}

// Parts read on several threads meet problems in several places: each is named at its own
// line, in the file's order, and bad CSV ends the reading where it stands.
TEST_F(CommandLine, ProblemsInEveryPartAreNamedAtTheirLinesAndBadCsvEndsTheReading) {
  std::string csv = header + numbered_rows(0, 10) + "a,b,c,0,false\r\n" +
                    numbered_rows(10, 150000) + "\"two\nlines\",b,c,1,false\r\n" +
                    numbered_rows(150010, 150000) + "a,b,c,,maybe\r\n" +
                    numbered_rows(300010, 100000) + "a,b\"c,d,1,false\r\n" +
                    numbered_rows(400010, 1000) + "a,b,c,0,false\r\n";
  put(place_ / "bad.csv", csv);
  Ran ran = kelmar({"import", "bad.csv", "bad.idx"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.error,
            "kelmar import: bad.csv:12: the page 0 is not a whole number from 1 to 999\n"
            "kelmar import: bad.csv:150013: recipe: a line break cannot go into an index field\n"
            "kelmar import: bad.csv:300015: deleted is \"maybe\", not true or false\n"
            "kelmar import: bad.csv:400016: bad CSV: a quote inside an unquoted field, or text "
            "after a closing quote\n"
            "kelmar import: nothing written; bad.idx not made\n");
}

// A record marked deleted: the mark in column 1, the recipe from column 2.
std::string deleted_record(const std::string& recipe, const std::string& category,
                           const std::string& source, int page) {
  // Putting the mark in front moves the whole line one place right. Erasing position 28, which was
  // the last of the recipe's 28 columns, brings the category and what follows back to their
  // places. A recipe of 28 characters would lose its last one.
  std::string line = record(recipe, category, source, page);
  line.insert(line.begin(), static_cast<char>(251));
  return line.erase(28, 1);
}

// One accepted input: what names the case when a check fails, and lines are the records the new
// index must hold, in order.
struct Spreadsheet {
  const char* what;
  std::string input;
  std::vector<std::string> lines;
};

TEST_F(CommandLine, ImportTakesTheHeadersThatSpreadsheetsWrite) {
  // An empty page in the input must give the same record as page 0 does in the helper, and without
  // a deleted column a record counts as not deleted.
  const std::vector<Spreadsheet> cases = {
      {"names in capitals",
       "Recipe,CATEGORY,Source,Page,Deleted\r\nApple pie,Dessert,Book,12,TRUE\r\n",
       {deleted_record("Apple pie", "Dessert", "Book", 12)}},
      {"no deleted column",
       "recipe,category,source,page\r\nOld soup,Soup,Pot,3\r\nPie,Dessert,Book,\r\n",
       {record("Old soup", "Soup", "Pot", 3), record("Pie", "Dessert", "Book", 0)}},
      {"empty columns after the named ones, in the rows or not",
       "recipe,category,source,page,deleted,,\r\nOld soup,Soup,Pot,3,true,,\r\nPie,b,c,1,false\r\n",
       {deleted_record("Old soup", "Soup", "Pot", 3), record("Pie", "b", "c", 1)}},
  };
  for (const Spreadsheet& sheet : cases) {
    Ran ran = kelmar({"import", "-", "new.idx"}, sheet.input);
    EXPECT_EQ(ran.status, 0) << sheet.what << ": " << ran.error;
    EXPECT_EQ(contents_of(place_ / "new.idx"), index_of(sheet.lines)) << sheet.what;
    // The next import runs without --replace and must make the index anew. The refused cases below
    // also check that no new.idx exists, so none may be left over.
    fs::remove(place_ / "new.idx");
  }
  // Unnamed columns pass only after the named ones and only while empty: a value in field 6 is
  // refused, and so is a blank name between recipe and category. Names are compared without regard
  // to case, so "Recipe" and "recipe" are the same column twice.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"recipe,category,source,page,deleted,,\r\na,b,c,1,false,x,\r\n",
       "standard input:2: a row with more columns: field 6 holds a value under a column the "
       "header does not name"},
      {"recipe,,category,source,page,deleted\r\n",
       "standard input:1: the header names an unknown column \"\""},
      {"Recipe,recipe,category,source,page\r\n", "standard input:1: the header names recipe twice"},
  };
  for (const auto& [input, message] : refused) {
    Ran ran = kelmar({"import", "-", "new.idx"}, input);
    EXPECT_EQ(ran.status, 1) << input;
    EXPECT_NE(ran.error.find(message), std::string::npos) << ran.error;
    EXPECT_FALSE(fs::exists(place_ / "new.idx"));
  }
}

TEST_F(CommandLine, AnImportIntoItsOwnInputIsRefused) {
  const std::string csv = header + "Pie,b,c,1,false\r\n";
  put(place_ / "x.csv", csv);
  fs::create_symlink("x.csv", place_ / "link.idx");
  // The same file by its own name, through a symbolic link and by another spelling of its path:
  // comparing the names as text would catch only the first.
  for (const char* index : {"x.csv", "link.idx", "./x.csv"}) {
    Ran ran = kelmar({"import", "--replace", "x.csv", index});
    EXPECT_EQ(ran.status, 1) << index;
    EXPECT_EQ(ran.error, "kelmar import: x.csv is the index itself; nothing written\n") << index;
    // The input must survive byte for byte, since writing the index would have destroyed the only
    // copy of it.
    EXPECT_EQ(contents_of(place_ / "x.csv"), csv) << index;
  }
}

TEST_F(CommandLine, CodeZeroGoesToCsvAsItsPictureAndComesBackFromItOrFromANul) {
  // The length 3 is needed: built from the literal alone, the string would end at the NUL and hold
  // just "a".
  std::string line = record(std::string("a\0b", 3), "c", "d", 1);
  put(place_ / "nul.idx", index_of({line}));
  Ran exported = kelmar({"export", "nul.idx"});
  // The three bytes are U+2400 in UTF-8. The literal is split before "b" because a hex escape
  // takes in every hex digit that follows, and b is one.
  EXPECT_EQ(exported.out, header +
                              "a\xe2\x90\x80"
                              "b,c,d,1,false\r\n");
  for (const std::string& input :
       {exported.out, header + std::string("a\0b", 3) + ",c,d,1,false\r\n",
        std::string("[{\"recipe\":\"a\\u0000b\",\"category\":\"c\",\"source\":\"d\",\"page\":1,"
                    "\"deleted\":false}]")}) {
    // Only the JSON input starts with a bracket; the CSV ones start with the header.
    const char* format = input[0] == '[' ? "json" : "csv";
    Ran ran = kelmar({"import", "--format", format, "-", "back.idx"}, input);
    EXPECT_EQ(ran.status, 0) << ran.error;
    EXPECT_EQ(contents_of(place_ / "back.idx"), index_of({line})) << format;
    fs::remove(place_ / "back.idx");
  }
}

TEST_F(CommandLine, AJsonPageIsNamedAsTheInputWritesIt) {
  // The message has to repeat the page as written, not a number made from it: as an integer -0
  // would lose its sign, and 12345678901234567 is past what a double holds exactly.
  for (const auto& [page, shown] : std::vector<std::pair<std::string, std::string>>{
           {"-0", "-0"}, {"0", "0"}, {"-12", "-12"}, {"12345678901234567", "12345678901234567"}}) {
    Ran ran = kelmar({"import", "--format", "jsonl", "-", "new.idx"},
                     "{\"recipe\":\"a\",\"category\":\"b\",\"source\":\"c\",\"page\":" + page +
                         ",\"deleted\":false}\n");
    EXPECT_EQ(ran.status, 1) << page;
    EXPECT_NE(ran.error.find(":1:1: the page " + shown + " is not a whole number from 1 to 999"),
              std::string::npos)
        << ran.error;
  }
}

TEST_F(CommandLine, ExportTellsOfALastLineWithoutALineEnd) {
  // Soup is joined on without index_of, so its line has no line end, while Pie's has one.
  put(place_ / "cut.idx", index_of({record("Pie", "b", "c", 1)}) + record("Soup", "d", "e", 2));
  Ran ran = kelmar({"export", "cut.idx"});
  // The cut line is only told of on standard error: the export still succeeds, and standard output
  // holds just the whole records.
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out, header + "Pie,b,c,1,false\r\n");
  EXPECT_EQ(ran.error,
            "kelmar export: cut.idx: its last line has no line end, so it is no record (Kelmar "
            "reads it so too) and is not exported\n");
  // The counterpart: when the last line is ended, nothing is said.
  put(place_ / "whole.idx", index_of({record("Pie", "b", "c", 1)}));
  EXPECT_EQ(kelmar({"export", "whole.idx"}).error, "");
}

// ---- import --append

class Appending : public CommandLine {
 protected:
  // GoogleTest calls only the overriding SetUp, so the base's has to be called here, before its
  // place_ is written to.
  void SetUp() override {
    CommandLine::SetUp();
    // The index's last line has no line end: it is kept, and ended.
    put(place_ / "r.idx",
        index_of({record("Apple pie", "Dessert", "Book", 12)}) + record("Soup", "Soup", "Pot", 3));
  }
  // The same bytes as SetUp writes, kept for restoring and comparing the index; the two must be
  // changed together.
  const std::string index_before =
      index_of({record("Apple pie", "Dessert", "Book", 12)}) + record("Soup", "Soup", "Pot", 3);
};

// The format's name also serves as the input file's extension, and it is the only sign of the
// format the command gets.
struct Shared {
  const char* format;
  std::string input;
};

TEST_F(Appending, TheRecordsTheIndexLacksAreAddedInTheInputsOrderFromEachFormat) {
  const std::string json_row = "\"category\":\"Cakes\",\"source\":\"Book\",\"page\":99,";
  // Each input gives the same four rows. Soup is held already, even though its line in the index
  // is not ended. "Apple  PIE" matches Apple pie in folded recipe and source, so it is added as a
  // likely duplicate despite its other category and page. The first Stew is new; the second is
  // added too, as the input holds it twice and the index by then once. That makes 3 added, 2 of
  // them likely duplicates.
  const std::vector<Shared> inputs = {
      {"csv", header + "Soup,Soup,Pot,3,false\r\nApple  PIE,Cakes,Book,99,false\r\n"
                       "Stew,Meat,Pot,5,false\r\nStew,Meat,Pot,5,false\r\n"},
      {"json",
       "[{\"recipe\":\"Soup\",\"category\":\"Soup\",\"source\":\"Pot\",\"page\":3,"
       "\"deleted\":false},\n{\"recipe\":\"Apple  PIE\"," +
           json_row +
           "\"deleted\":false},\n{\"recipe\":\"Stew\",\"category\":\"Meat\","
           "\"source\":\"Pot\",\"page\":5,\"deleted\":false},\n{\"recipe\":\"Stew\","
           "\"category\":\"Meat\",\"source\":\"Pot\",\"page\":5,\"deleted\":false}]"},
      {"jsonl",
       "{\"recipe\":\"Soup\",\"category\":\"Soup\",\"source\":\"Pot\",\"page\":3,"
       "\"deleted\":false}\n{\"recipe\":\"Apple  PIE\"," +
           json_row +
           "\"deleted\":false}\n{\"recipe\":\"Stew\",\"category\":\"Meat\","
           "\"source\":\"Pot\",\"page\":5,\"deleted\":false}\n{\"recipe\":\"Stew\","
           "\"category\":\"Meat\",\"source\":\"Pot\",\"page\":5,\"deleted\":false}\n"}};
  for (const Shared& shared : inputs) {
    // The previous format's round has added its records, so each round starts again from the same
    // index.
    put(place_ / "r.idx", index_before);
    const std::string in = std::string("shared.") + shared.format;
    put(place_ / in, shared.input);
    Ran ran = kelmar({"import", "--append", "--backup", in, "r.idx"});
    EXPECT_EQ(ran.status, 0) << shared.format << ": " << ran.error;
    EXPECT_EQ(ran.out, in + ": 3 records added, 2 of them likely duplicates\n"
                            "kelmar dupes r.idx lists the likely duplicates\n")
        << shared.format;
    // Soup is now ended like the rest, and the added recipe keeps its capitals and both blanks:
    // folding serves the comparison and does not change what is written.
    EXPECT_EQ(contents_of(place_ / "r.idx"),
              index_of({record("Apple pie", "Dessert", "Book", 12),
                        record("Soup", "Soup", "Pot", 3), record("Apple  PIE", "Cakes", "Book", 99),
                        record("Stew", "Meat", "Pot", 5), record("Stew", "Meat", "Pot", 5)}))
        << shared.format;
    // The backup is the index before the import, still without its last line end. It is removed
    // afterwards so that the next round cannot pass on an old one.
    EXPECT_EQ(contents_of(place_ / "r.bak"), index_before) << shared.format;
    fs::remove(place_ / "r.bak");
    fs::remove(place_ / in);
  }
}

TEST_F(Appending, NothingIsWrittenWhenTheInputIsRefusedOrAddsNothing) {
  Ran refused = kelmar({"import", "--append", "-", "r.idx"},
                       header + "New,b,c,1,false\r\n" + std::string(29, 'r') + ",b,c,,false\r\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.error,
            "kelmar import: standard input:3: recipe is 29 characters long; its column holds 28\n"
            "kelmar import: nothing written; r.idx is as it was\n");
  EXPECT_EQ(refused.out, "");

  // With nothing to add the import succeeds without writing, so even the missing last line end is
  // not supplied; the comparison with index_before below checks that.
  Ran held = kelmar({"import", "--append", "-", "r.idx"}, header + "Soup,Soup,Pot,3,false\r\n");
  EXPECT_EQ(held.status, 0) << held.error;
  EXPECT_EQ(held.out,
            "standard input: 0 records added\nr.idx holds every record already; it is as it was\n");

  // Status 2 answers a command that cannot be carried out as given, here two options that exclude
  // each other and then an index that does not exist, which --append does not make. Refused input
  // gives 1.
  EXPECT_EQ(kelmar({"import", "--append", "--replace", "-", "r.idx"}, header).status, 2);
  Ran missing = kelmar({"import", "--append", "-", "none.idx"}, header);
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.error.find("none.idx: No such file"), std::string::npos) << missing.error;
  put(place_ / "in.csv", header);
  // Appending a file to itself is refused as replacing it is.
  EXPECT_EQ(kelmar({"import", "--append", "in.csv", "in.csv"}).status, 1);
  EXPECT_EQ(contents_of(place_ / "r.idx"), index_before);
  // Neither a new index nor a backup nor any other file is left by the five commands.
  EXPECT_EQ(names_here(), (std::vector<std::string>{"in.csv", "r.idx"}));
}

}  // namespace
