// The subcommands as a user runs them: the kelmar program started on files in a directory of
// the test's own, its output, its standard error, its exit status and the files it leaves.

#include "tests/interchange/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace command_line_testing;

// ---- the round trip

// Lines of 75 characters that Kelmar can hold: any byte but the line feed in the three text
// fields (trailing and leading blanks often), deleted marks, and pages as Input and Modify
// store them.
std::string random_index(std::mt19937& random, int line_count) {
  // Gives 0 to below - 1, so below must be positive. The numbers come straight from the seeded
  // generator, so a file that fails comes back on the next run of the same build.
  auto pick = [&random](int below) {
    return static_cast<int>(random() % static_cast<unsigned>(below));
  };
  // The length is drawn from 0 to the full width, both included, hence the + 1, and the rest is
  // filled with blanks. A blank is also drawn about one time in four, which gives the leading and
  // inner blanks that an export could lose by trimming.
  auto field = [&](std::size_t width) {
    std::string text;
    std::size_t length = static_cast<std::size_t>(pick(static_cast<int>(width) + 1));
    for (std::size_t at = 0; at < length; ++at) {
      int byte = pick(4) == 0 ? ' ' : pick(256);
      // A line feed would end the record in the middle of a field. A carriage return is allowed to
      // stand, so the reader must not take it for a line end by itself.
      if (byte == '\n') byte = 'n';
      text.push_back(static_cast<char>(byte));
    }
    text.resize(width, ' ');
    return text;
  };
  // Each branch returns exactly three characters, which keeps the line at 75. The numbers run from
  // 1 to 999, so 3 - digits.size() cannot fall below zero.
  auto page = [&]() -> std::string {
    switch (pick(4)) {
      case 0:
        return "   ";
      case 1: {
        std::string digits = std::to_string(1 + pick(999));
        return std::string(3 - digits.size(), ' ') + digits;
      }
      case 2: {
        std::string digits = std::to_string(1 + pick(999));
        return digits + std::string(3 - digits.size(), ' ');
      }
      default: {
        // The last form mixes digits and blanks freely, such as "0 7" or "007". No plain number
        // stands for such a text, yet it has to come back unchanged. Three blanks would only
        // repeat the first case, so a zero is put in the middle.
        std::string mixed = "   ";
        for (char& c : mixed) c = pick(2) == 0 ? ' ' : static_cast<char>('0' + pick(10));
        if (mixed == "   ") mixed[1] = '0';
        return mixed;
      }
    }
  };
  std::string bytes;
  for (int line = 0; line < line_count; ++line) {
    std::string recipe = field(28);
    // About one record in five is marked as deleted. The mark overwrites the first character, so
    // the field keeps its width.
    if (pick(5) == 0) recipe[0] = static_cast<char>(251);
    bytes += recipe + " " + field(16) + " " + field(25) + " " + page() + "\r\n";
  }
  return bytes;
}

// Every code but the line feed in each text field, a deleted mark among them.
std::string every_code_index() {
  std::string codes;
  for (int code = 0; code < 256; ++code) {
    if (code != '\n') codes.push_back(static_cast<char>(code));
  }
  std::string bytes;
  // The 255 codes make eleven lines, the last with five codes. With the line feed left out, the
  // code at position 250 is 251, so the last line begins with the deleted mark and is read as a
  // deleted record. Another step than 25 would move the mark away from the start of a line.
  for (std::size_t at = 0; at < codes.size(); at += 25) {
    std::string piece = codes.substr(at, 25);
    std::string line = record(piece, piece.substr(0, 16), piece, 1 + static_cast<int>(at));
    bytes += line + "\r\n";
  }
  return bytes;
}

TEST_F(CommandLine, ImportOfExportGivesEveryIndexBackByteForByteInEachFormat) {
  // One generator runs through all three formats, so each format gets files of its own.
  std::mt19937 random(20261224);
  for (const std::string format : {"csv", "json", "jsonl"}) {
    for (int file = 0; file < 26; ++file) {
      // File 0 is an empty index, files 1 to 24 have 4 to 73 lines, and file 25 holds the codes in
      // order.
      const std::string original =
          file == 25 ? every_code_index() : random_index(random, file == 0 ? 0 : 1 + file * 3);
      put(place_ / "original.idx", original);
      Ran exported = kelmar({"export", "--format", format, "original.idx", "out." + format});
      ASSERT_EQ(exported.status, 0) << exported.error;
      // Nothing on standard error means that no line was counted as irregular: each has 75
      // characters and a page of digits and blanks.
      EXPECT_EQ(exported.error, "");
      Ran imported = kelmar({"import", "--format", format, "out." + format, "back.idx"});
      ASSERT_EQ(imported.status, 0) << format << " file " << file << ": " << imported.error;
      ASSERT_EQ(contents_of(place_ / "back.idx"), original) << format << " file " << file;
      // import refuses to write over an existing index without --replace, so the result has to go
      // before the next turn. The exported file may stay, since export writes over it.
      fs::remove(place_ / "back.idx");
    }
  }
}

TEST_F(CommandLine, LinesOfOtherLengthsExportAsReadAndAreCounted) {
  put(place_ / "mixed.idx", index_of({record("Apple pie", "Dessert", "Book", 12), "Short line",
                                      record("Stew", "Meat", "Pot", 5) + "  extra",
                                      record("Odd", "b", "c", 0).substr(0, 72) + "p.7"}));
  Ran ran = kelmar({"export", "mixed.idx"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out,
            "recipe,category,source,page,deleted\r\n"
            "Apple pie,Dessert,Book,12,false\r\n"
            "Short line,,,,false\r\n"
            "Stew,Meat,Pot,5,false\r\n"
            "Odd,b,c,,false\r\n");
  EXPECT_NE(ran.error.find("2 lines are not 75 characters long"), std::string::npos) << ran.error;
  EXPECT_NE(ran.error.find("1 line holds other characters"), std::string::npos) << ran.error;
}

TEST_F(CommandLine, ExportWritesUnicodeByTheProgramsTable) {
  // The X only holds the place for the deleted mark, which overwrites it. In the output the mark
  // turns into "deleted":true and the recipe starts at "cr".
  std::string deleted = record("Xcr\x82me br\x96l\x82\x65", "D\x82ssert", "\xe1\xe0 \x01", 0);
  deleted[0] = static_cast<char>(251);
  put(place_ / "accents.idx", index_of({deleted, record("\"Quote\", comma", " lead", "x", 7)}));
  Ran json = kelmar({"export", "--format", "json", "accents.idx"});
  // Code 1 is written as ☺ and not as a control character, and \xe1\xe0 as ß and α. Blanks that
  // pad a field are cut, but the one before "lead" is part of the text and stays.
  EXPECT_EQ(json.out,
            "[\n"
            "{\"recipe\":\"cr\xc3\xa9me br\xc3\xbbl\xc3\xa9\x65\",\"category\":\"D\xc3\xa9ssert\","
            "\"source\":\"\xc3\x9f\xce\xb1 \xe2\x98\xba\",\"page\":null,\"deleted\":true},\n"
            "{\"recipe\":\"\\\"Quote\\\", comma\",\"category\":\" lead\",\"source\":\"x\","
            "\"page\":7,\"deleted\":false}\n"
            "]\n");
  Ran csv = kelmar({"export", "accents.idx"});
  EXPECT_NE(csv.out.find("\"\"\"Quote\"\", comma\", lead,x,7,false\r\n"), std::string::npos)
      << csv.out;
}

// ---- import: what is refused and what is taken

struct BadInput {
  const char* what;
  const char* format;
  std::string input;
  const char* place;  // "LINE" or "LINE:COLUMN" after "standard input:"
  const char* message;
};

const std::string header = "recipe,category,source,page,deleted\r\n";

TEST_F(CommandLine, BadInputIsNamedWithItsLineAndLeavesTheIndexUntouched) {
  const std::vector<BadInput> cases = {
      {"empty file", "csv", "", "1", "header row"},
      {"unknown column", "csv", "recipe,category,source,page,deleted,notes\n", "1",
       "unknown column \"notes\""},
      {"header lacks a column", "csv", "recipe,category,source,deleted\n", "1",
       "the header has no page"},
      {"row lacks a column", "csv", header + "a,b,c,1,false\r\na,b,c,1\r\n", "3",
       "a missing column"},
      {"row with more columns", "csv", header + "a,b,c,1,false,x\r\n", "2",
       "a row with more columns"},
      {"recipe too long", "csv", header + std::string(29, 'r') + ",b,c,,false\n", "2",
       "recipe is 29 characters long; its column holds 28"},
      {"deleted recipe too long", "csv", header + std::string(28, 'r') + ",b,c,,true\n", "2",
       "holds 27 in a deleted record"},
      {"category too long", "csv", header + "a," + std::string(17, 'c') + ",c,,false\n", "2",
       "category is 17 characters long; its column holds 16"},
      {"source too long", "csv", header + "a,b," + std::string(26, 's') + ",,false\n", "2",
       "source is 26 characters long; its column holds 25"},
      {"page 0", "csv", header + "a,b,c,0,false\n", "2", "not a whole number from 1 to 999"},
      {"page 1000", "csv", header + "a,b,c,1000,false\n", "2", "not a whole number"},
      {"page with a letter", "csv", header + "a,b,c,12a,false\n", "2", "not a whole number"},
      {"negative page", "csv", header + "a,b,c,-3,false\n", "2", "not a whole number"},
      {"character CP437 lacks", "csv", header + "\xe2\x82\xac uro,b,c,,false\n", "2",
       "(U+20AC) has no place in code page 437"},
      {"bad UTF-8", "csv", header + "a\xff,b,c,,false\n", "2", "bad UTF-8"},
      {"line break in a quoted field", "csv", header + "a,b,c,,false\n\"two\nlines\",b,c,,false\n",
       "3", "a line break cannot go into an index field"},
      {"quoted field not closed", "csv", header + "a,\"b,c,,false\n", "2",
       "a quoted field is not closed"},
      {"stray quote", "csv", header + "a,b\"b,c,,false\n", "2", "bad CSV"},
      {"deleted neither true nor false", "csv", header + "a,b,c,,maybe\n", "2",
       "not true or false"},
      {"recipe led by the deleted mark", "csv", header + "\xe2\x88\x9a\x61,b,c,,false\n", "2",
       "begins with the deleted mark"},
      {"JSON scalar", "json", "42", "1:2", "neither an array of records nor one record"},
      {"JSON element not an object", "json", "[\n  1\n]", "2:3", "not a record object"},
      {"bad JSON", "json", "[\n{\"recipe\": }\n]", "2:12", "bad JSON"},
      {"JSON missing key", "json",
       "[{\"recipe\":\"a\",\"category\":\"b\",\"source\":\"c\",\"page\":1}]", "1:2",
       "a missing column: the record has no deleted"},
      {"JSON extra key", "json",
       "[\n {\"recipe\":\"a\",\"category\":\"b\",\"source\":\"c\",\"page\":1,\"deleted\":false,"
       "\"rating\":5}]",
       "2:2", "a record with more columns"},
      {"JSON fractional page", "json",
       "{\"recipe\":\"a\",\"category\":\"b\",\"source\":\"c\",\"page\":12.5,\"deleted\":false}",
       "1:1", "the page 12.5 is not a whole number"},
      {"JSON page text not a number", "json",
       "{\"recipe\":\"a\",\"category\":\"b\",\"source\":\"c\",\"page\":\"xii\",\"deleted\":false}",
       "1:1", "not a whole number"},
      {"JSON value that is an object", "json",
       "{\"recipe\":{\"x\":1},\"category\":\"b\",\"source\":\"c\",\"page\":1,\"deleted\":false}",
       "1:1", "an object or an array"},
      {"JSON line not an object", "jsonl",
       "{\"recipe\":\"a\",\"category\":\"b\",\"source\":\"c\",\"page\":1,\"deleted\":false}\n[]\n",
       "2:1", "the line is not a record object"},
      {"JSON line cut short", "jsonl", "\n\n{\"recipe\":\"a\",", "3:15", "bad JSON"},
  };
  for (const BadInput& bad : cases) {
    // The old index is written afresh for each case, and --replace is given, so a refusal can come
    // only from the input and not from the file being there.
    put(place_ / "kept.idx", "the old index\r\n");
    Ran ran = kelmar({"import", "--replace", "--format", bad.format, "-", "kept.idx"}, bad.input);
    EXPECT_EQ(ran.status, 1) << bad.what;
    std::string place = std::string("standard input:") + bad.place + ": ";
    EXPECT_NE(ran.error.find(place), std::string::npos) << bad.what << ": " << ran.error;
    EXPECT_NE(ran.error.find(bad.message), std::string::npos) << bad.what << ": " << ran.error;
    EXPECT_NE(ran.error.find("nothing written"), std::string::npos) << bad.what;
    EXPECT_EQ(contents_of(place_ / "kept.idx"), "the old index\r\n") << bad.what;
    EXPECT_EQ(names_here(), std::vector<std::string>{"kept.idx"}) << bad.what;
  }
}

// Large files are read in parts at once: the records still come in order, and a problem is
// still named at its own line.
TEST_F(CommandLine, ALargeFileReadInPartsKeepsItsOrderAndItsLineNumbers) {
  std::vector<std::string> lines;
  // 200000 records make an index of 15.4 MB. The comma and the quotes in each recipe force each
  // CSV row to be quoted with doubled quotes, so a file cannot be divided into parts without
  // regard to quoting.
  for (int number = 0; number < 200000; ++number) {
    lines.push_back(
        record("Pie, \"no. " + std::to_string(number) + "\"", "Cakes", "Book", 1 + number % 999));
  }
  put(place_ / "big.idx", index_of(lines));
  ASSERT_EQ(kelmar({"export", "big.idx", "big.csv"}).status, 0);
  Ran imported = kelmar({"import", "big.csv", "back.idx"});
  ASSERT_EQ(imported.status, 0) << imported.error;
  EXPECT_EQ(contents_of(place_ / "back.idx"), index_of(lines));

  std::string csv = contents_of(place_ / "big.csv");
  std::size_t at = 0;
  for (int line = 1; line < 150000; ++line) at = csv.find('\n', at) + 1;
  csv.insert(at, "\"two\nlines\",b,c,1,false\r\n");
  put(place_ / "bad.csv", csv);
  Ran refused = kelmar({"import", "bad.csv", "bad.idx"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.error.substr(0, refused.error.find('\n')),
            "kelmar import: bad.csv:150000: recipe: a line break cannot go into an index field");
}

// Rows of the numbered records "Recipe number N", as a spreadsheet would write them.
std::string many_rows_csv(int row_count) {
  std::string csv = "recipe,category,source,page,deleted\r\n";
  // Every row is valid: "Recipe number 299999" has 20 characters, the source ends in 0 to 976 and
  // the page runs from 1 to 999. Each row becomes a line of 77 bytes in the index, which the tests
  // count on.
  for (int number = 0; number < row_count; ++number) {
    csv += "Recipe number " + std::to_string(number) + ",Dessert,Cookbook " +
           std::to_string(number % 977) + "," + std::to_string(1 + number % 999) + ",false\r\n";
  }
  return csv;
}

TEST_F(CommandLine, AWritePastTheFileSizeLimitIsToldAndLeavesNoTemporary) {
  // 20000 records are 1540000 bytes, many times the limit, so each command below is stopped in the
  // middle of its output. This import runs before the limit is set.
  put(place_ / "many.csv", many_rows_csv(20000));
  ASSERT_EQ(kelmar({"import", "many.csv", "many.idx"}).status, 0);
  const std::string index = contents_of(place_ / "many.idx");
  put(place_ / "old.idx", "the old index\r\n");
  struct Limited {
    const char* command;
    const char* message;
  };
  // 100 blocks of the shell's ulimit are at most 100 KiB.
  for (const Limited& limited :
       {Limited{"import --replace many.csv old.idx", "kelmar import: old.idx: File too large"},
        Limited{"export many.idx out.csv", "kelmar export: out.csv: File too large"},
        Limited{"export many.idx > out.csv", "kelmar export: standard output: File too large"},
        Limited{"list many.idx > out.csv", "kelmar list: standard output: File too large"}}) {
    // The limit is set in the shell and inherited by kelmar. Writing past it raises SIGXFSZ, which
    // ends a process by default, so status 2 with a message shows that the program outlives the
    // signal and handles the failed write.
    Ran ran = run({"sh", "-c", std::string("ulimit -f 100; kelmar ") + limited.command});
    EXPECT_EQ(ran.status, 2) << limited.command << ": " << ran.error;
    EXPECT_NE(ran.error.find(limited.message), std::string::npos)
        << limited.command << ": " << ran.error;
    EXPECT_EQ(contents_of(place_ / "old.idx"), "the old index\r\n") << limited.command;
    EXPECT_EQ(contents_of(place_ / "many.idx"), index) << limited.command;
    // Temporary files would show as names that begin with a dot. The helper's own dot files are
    // gone by the time run() returns.
    for (const std::string& name : names_here()) {
      EXPECT_NE(name[0], '.') << limited.command << " left " << name;
    }
    // A redirection makes out.csv even when the command fails, so it is removed before the next
    // command. Removing a file that is not there is no error.
    fs::remove(place_ / "out.csv");
  }
}

// Under each limit of the address space the import is done or refused with its reason; it never
// aborts, and a refused one leaves nothing behind.
TEST_F(CommandLine, AnImportThatRunsOutOfMemorySaysSoAndWritesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under these limits";
#endif
  put(place_ / "big.csv", many_rows_csv(300000));
  int refused = 0;
  // The limits are KiB of address space. Which of them is enough depends on the machine and its
  // libraries, so each run may end either way, but only in one of the two ways checked below.
  for (int kib : {40000, 50000, 60000, 70000}) {
    Ran ran =
        run({"sh", "-c", "ulimit -v " + std::to_string(kib) + "; kelmar import big.csv big.idx"});
    if (ran.status == 0) {
      // A run that succeeds must have written all the records: 300000 lines of 77 bytes each, and
      // not an index cut short.
      EXPECT_EQ(fs::file_size(place_ / "big.idx"), 77u * 300000) << kib;
      fs::remove(place_ / "big.idx");
      continue;
    }
    ++refused;
    EXPECT_EQ(ran.status, 2) << kib << " KiB: " << ran.error;
    EXPECT_EQ(ran.error,
              "kelmar import: big.csv: too large to be held in memory; nothing written\n")
        << kib << " KiB";
    EXPECT_EQ(names_here(), std::vector<std::string>{"big.csv"}) << kib << " KiB";
  }
  // If every import succeeded, the refusal would never have been tested, so at least one has to be
  // refused.
  EXPECT_GT(refused, 0) << "no limit was low enough to be met";
}

// lines holds the records expected, without line ends; index_of adds CR LF to each, whichever line
// ends the input had.
struct GoodInput {
  const char* what;
  const char* format;
  std::string input;
  std::vector<std::string> lines;
};

TEST_F(CommandLine, ImportTakesWhatOtherProgramsWrite) {
  // The mark is inserted here, not written over a letter, because import has to keep the whole
  // recipe "Old soup". That makes 76 characters; taking out the one at 28, the recipe's last
  // padding blank, brings the line back to 75 with the category at its usual place.
  std::string deleted = record("Old soup", "Soup", "Pot", 3);
  deleted.insert(deleted.begin(), static_cast<char>(251));
  deleted.erase(28, 1);
  // Columns are found by their names in the header and not by position, and FALSE counts like
  // false. In the row "d,e,f,7," the last column is there but empty, which means not deleted,
  // whereas a row without the column is refused. The page text "5  " keeps its blanks, as the
  // index would otherwise not come back byte for byte.
  const std::vector<GoodInput> cases = {
      {"header only", "csv", header, {}},
      {"byte order mark, LF ends, columns in another order",
       "csv",
       "\xef\xbb\xbfpage,deleted,source,category,recipe\n12,FALSE,Book,Dessert,Apple pie\n",
       {record("Apple pie", "Dessert", "Book", 12)}},
      {"quotes, commas, a leading blank and a deleted record",
       "csv",
       header + "\"Pie, \"\"best\"\"\", Cakes,Book,999,false\r\nOld soup,Soup,Pot,3,true\r\n",
       {record("Pie, \"best\"", " Cakes", "Book", 999), deleted}},
      {"blank lines between rows and no line end at the last",
       "csv",
       header + "\r\na,b,c,,false\r\n\r\nd,e,f,7,",
       {record("a", "b", "c", 0), record("d", "e", "f", 7)}},
      {"page as a text, one object",
       "json",
       "{\"recipe\":\"Cr\xc3\xa8me\",\"category\":\"b\",\"source\":null,\"page\":\"12\","
       "\"deleted\":false}",
       {record("Cr\x8ame", "b", "", 12)}},
      {"empty array", "json", " [ ] ", {}},
      {"page as Modify stores it",
       "jsonl",
       "{\"recipe\":\"a\",\"category\":\"b\",\"source\":\"c\",\"page\":\"5  "
       "\",\"deleted\":false}\r\n",
       {record("a", "b", "c", 0).substr(0, 72) + "5  "}},
  };
  for (const GoodInput& good : cases) {
    Ran ran = kelmar({"import", "--format", good.format, "-", "new.idx"}, good.input);
    EXPECT_EQ(ran.status, 0) << good.what << ": " << ran.error;
    EXPECT_EQ(contents_of(place_ / "new.idx"), index_of(good.lines)) << good.what;
    // Without --replace the next import would refuse to write over this file.
    fs::remove(place_ / "new.idx");
  }
}

TEST_F(CommandLine, ImportReplacesAnIndexOnlyWhenToldAndKeepsOneBackupAsWriteDoes) {
  const std::string csv = header + "New,b,c,1,false\n";
  const std::string old_index = index_of({record("Old", "b", "c", 2)});
  put(place_ / "in.csv", csv);
  put(place_ / "recipes.idx", old_index);
  // The older backup has a name in capitals. The list of names further down shows that the new
  // recipes.bak takes its place, so two backups that differ only in case are not left side by
  // side.
  put(place_ / "RECIPES.BAK", "an older backup\r\n");

  Ran refused = kelmar({"import", "in.csv", "recipes.idx"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.error.find("--replace"), std::string::npos) << refused.error;
  EXPECT_EQ(contents_of(place_ / "recipes.idx"), old_index);

  // The two options contradict each other, so this is a usage error. That it changed nothing shows
  // below, where the backup still equals the first index.
  Ran both = kelmar({"import", "--replace", "--backup", "in.csv", "recipes.idx"});
  EXPECT_EQ(both.status, 2);

  Ran kept = kelmar({"import", "--backup", "in.csv", "recipes.idx"});
  EXPECT_EQ(kept.status, 0) << kept.error;
  EXPECT_EQ(contents_of(place_ / "recipes.idx"), index_of({record("New", "b", "c", 1)}));
  EXPECT_EQ(contents_of(place_ / "recipes.bak"), old_index);
  EXPECT_EQ(names_here(), (std::vector<std::string>{"in.csv", "recipes.bak", "recipes.idx"}));

  put(place_ / "in.csv", header + "Newer,b,c,1,false\n");
  // --replace makes no backup and leaves the present one alone, so recipes.bak still holds the
  // first index and not the one replaced just now.
  Ran replaced = kelmar({"import", "--replace", "in.csv", "recipes.idx"});
  EXPECT_EQ(replaced.status, 0) << replaced.error;
  EXPECT_EQ(contents_of(place_ / "recipes.idx"), index_of({record("Newer", "b", "c", 1)}));
  EXPECT_EQ(contents_of(place_ / "recipes.bak"), old_index);
}

TEST_F(CommandLine, FilesThatCannotBeReadOrWrittenAreNamedAndNothingIsLost) {
  EXPECT_EQ(kelmar({"export", "missing.idx"}).status, 2);
  EXPECT_EQ(kelmar({"import", "missing.csv", "new.idx"}).status, 2);
  EXPECT_EQ(kelmar({"list", "missing.idx"}).status, 2);
  fs::create_directory(place_ / "folder");
  Ran ran = kelmar({"import", "folder", "new.idx"});
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.error.find("folder"), std::string::npos) << ran.error;
  EXPECT_EQ(kelmar({"export", "--format", "xml", "x.idx"}).status, 2);
  put(place_ / "kept.idx", index_of({record("Pie", "b", "c", 1)}));
  // The link gives the index a second name, so comparing the two paths as text would not show that
  // export is about to write over its own source. It must be refused with the index intact.
  fs::create_symlink("kept.idx", place_ / "link.idx");
  EXPECT_EQ(kelmar({"export", "kept.idx", "link.idx"}).status, 1);
  EXPECT_EQ(contents_of(place_ / "kept.idx"), index_of({record("Pie", "b", "c", 1)}));
  put(place_ / "in.csv", header + "Pie,b,c,1,false\n");
  Ran device = kelmar({"import", "--replace", "in.csv", "/dev/null"});
  EXPECT_EQ(device.status, 2);
  EXPECT_NE(device.error.find("Not a regular file"), std::string::npos) << device.error;
  // Each write to /dev/full fails for want of space, so this checks that export notices a failed
  // write to standard output instead of ending with status 0.
  Ran full = run({"sh", "-c", "kelmar export kept.idx > /dev/full"});
  EXPECT_EQ(full.status, 2);
  EXPECT_NE(full.error.find("No space left"), std::string::npos) << full.error;
  EXPECT_EQ(kelmar({"find"}).status, 2);
  // Covers both failed imports above, the one from a missing file and the one from a folder.
  EXPECT_FALSE(fs::exists(place_ / "new.idx"));
}

// ---- find and list

class Searching : public CommandLine {
 protected:
  void SetUp() override {
    CommandLine::SetUp();
    // The mark overwrites the G, so this record shows as "one pie" in every expected result.
    std::string gone = record("Gone pie", "Dessert", "Old Book", 4);
    gone[0] = static_cast<char>(251);
    // "pie" stands in another field of each record: in the source of Éclair, the recipe of Apple
    // pie and the category of Soup. This lets the --field cases tell the fields apart.
    put(place_ / "r.idx", index_of({record("\x90\x63lair", "Baking", "Pie Shop", 20),
                                    record("Apple pie", "Dessert", "Book A", 12),
                                    record("Soup", "Pies", "Book B", 7), gone}));
  }
};

struct Search {
  std::vector<std::string> arguments;
  int status;
  std::string recipes;  // the first CSV column of each record found, joined by "|"
};

// Drops the header and cuts each row at its first comma, so it suits only recipes that CSV leaves
// unquoted. The output of a failed run is empty and gives an empty string.
std::string first_columns(const std::string& csv) {
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  std::string joined;
  while (std::getline(in, line)) {
    if (!joined.empty()) joined += "|";
    joined += line.substr(0, line.find(','));
  }
  return joined;
}

TEST_F(Searching, FindUsesFindsCaseRuleInTheFieldsAskedAndExitsAsGrep) {
  // "dessert" with two blanks behind it matches because the fields are searched with their
  // padding. √ matches the deleted mark itself, though the recipe is printed without it. The euro
  // sign has no code in the table and is an error, status 2, while "zzz" is merely not found,
  // status 1.
  const std::vector<Search> searches = {
      {{"pie"}, 0, "\xc3\x89\x63lair|Apple pie|Soup|one pie"},
      {{"--field", "recipe", "PIE"}, 0, "Apple pie|one pie"},
      {{"--field", "category", "pie"}, 0, "Soup"},
      {{"--field", "source", "pie"}, 0, "\xc3\x89\x63lair"},
      {{"\xc3\xa9\x63LAIR"}, 0, "\xc3\x89\x63lair"},
      {{"pie sh"}, 0, "\xc3\x89\x63lair"},
      {{"dessert  "}, 0, "Apple pie|one pie"},
      {{"\xe2\x88\x9a"}, 0, "one pie"},
      {{"zzz"}, 1, ""},
      {{"\xe2\x82\xac"}, 2, ""},
  };
  for (const Search& search : searches) {
    std::vector<std::string> arguments = {"find"};
    arguments.insert(arguments.end(), search.arguments.begin(), search.arguments.end());
    arguments.push_back("r.idx");
    Ran ran = kelmar(arguments);
    EXPECT_EQ(ran.status, search.status) << search.arguments.back() << ": " << ran.error;
    EXPECT_EQ(first_columns(ran.out), search.recipes) << search.arguments.back();
  }
  EXPECT_EQ(kelmar({"find", "pie", "missing.idx"}).status, 2);
}

TEST_F(Searching, ListPrintsEveryRecordInSortsOrderAndInTheFormatAsked) {
  EXPECT_EQ(first_columns(kelmar({"list", "r.idx"}).out),
            "\xc3\x89\x63lair|Apple pie|Soup|one pie");
  // The recipes stand in the order of their first codes: A is 65, S is 83, É is 144 and the
  // deleted mark 251. So É comes after S, and a deleted record comes last.
  EXPECT_EQ(first_columns(kelmar({"list", "--sort", "recipe", "r.idx"}).out),
            "Apple pie|Soup|\xc3\x89\x63lair|one pie");
  // Apple pie and the deleted record share the category Dessert; they appear in the order they
  // have in the file.
  EXPECT_EQ(first_columns(kelmar({"list", "--sort", "category", "r.idx"}).out),
            "\xc3\x89\x63lair|Apple pie|one pie|Soup");
  EXPECT_EQ(first_columns(kelmar({"list", "--sort", "source", "r.idx"}).out),
            "Apple pie|Soup|one pie|\xc3\x89\x63lair");
  Ran text = kelmar({"find", "--format", "text", "soup", "r.idx"});
  EXPECT_EQ(text.out, record("Soup", "Pies", "Book B", 7) + "\n");
  Ran lines = kelmar({"list", "--format", "jsonl", "--sort", "recipe", "r.idx"});
  EXPECT_EQ(lines.out.substr(0, lines.out.find('\n')),
            "{\"recipe\":\"Apple pie\",\"category\":\"Dessert\",\"source\":\"Book A\",\"page\":12,"
            "\"deleted\":false}");
}

TEST_F(Searching, OnATerminalTheRecordsAreAlignedText) {
  if (!have("script")) GTEST_SKIP() << "script (util-linux) is not installed";
  // script runs the command on a pseudo-terminal, which is what makes list choose text where it
  // would write CSV to a file. The options keep script quiet and make it return the command's
  // status; its log goes to /dev/null.
  Ran ran = run({"script", "-qec", "kelmar list --sort recipe r.idx", "/dev/null"});
  EXPECT_EQ(ran.status, 0) << ran.error;
  // The terminal turns each LF into CR LF, so the line ends in "\r\n" here although list writes
  // only the line feed.
  EXPECT_EQ(ran.out.substr(0, ran.out.find('\n') + 1),
            record("Apple pie", "Dessert", "Book A", 12) + "\r\n");
}

TEST_F(Searching, ASubcommandNeedsNoWindowOrDisplay) {
  // With both display variables unset, a run that tried to open a window would find neither an X
  // nor a Wayland display.
  Ran ran = run({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=none", "kelmar",
                 "list", "r.idx"});
  EXPECT_EQ(ran.status, 0) << ran.error;
  EXPECT_EQ(first_columns(ran.out), "\xc3\x89\x63lair|Apple pie|Soup|one pie");
}

// ---- the command line's own words: help, usage errors, output that cannot be written

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(CommandLine, EverySubcommandsHelpHasTheLayoutOfTheProgramsWhichListsIt) {
  Ran program = kelmar({"--help"});
  ASSERT_EQ(program.status, 0) << program.error;
  std::vector<std::string> usages;
  for (const std::string& line : lines_of(program.out)) {
    // "  or:  " is 7 characters long, so what remains starts at "kelmar " and can be compared with
    // the subcommand's own usage line.
    if (line.starts_with("  or:  kelmar ")) usages.push_back(line.substr(7));
  }
  // Without this the loop below would pass with nothing to check, should the layout of the
  // program's help change.
  ASSERT_GE(usages.size(), 4u) << program.out;
  for (const std::string& usage : usages) {
    // "kelmar " is 7 characters too, and the name runs from there to the next blank: in "kelmar
    // export ..." the blank is at 13, which leaves the 6 letters of "export".
    const std::string name = usage.substr(7, usage.find(' ', 7) - 7);
    SCOPED_TRACE(name);
    EXPECT_NE(program.out.find("\n  " + name + "   "), std::string::npos) << "not listed";
    Ran help = kelmar({name, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.error, "");
    const std::vector<std::string> lines = lines_of(help.out);
    // This has to stop the test when it fails, because lines[0] and lines[1] are read next.
    ASSERT_GE(lines.size(), 6u) << help.out;
    EXPECT_EQ(lines[0], "Usage: " + usage);
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(lines[1][0]))) << lines[1];
    for (const std::string& expected :
         {std::string("Options:"),
          std::string("  -h, --help                  display this help and exit"),
          std::string("Full documentation: man kelmar")}) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    }
    EXPECT_EQ(lines.back(), "Full documentation: man kelmar");
    EXPECT_NE(help.out.find("\nExit status: 0 "), std::string::npos) << help.out;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), 80u) << line;
      for (const char* noise : {"REQUIRED", "{", "Print this help", "TEXT:"}) {
        EXPECT_EQ(line.find(noise), std::string::npos) << line;
      }
    }
  }
}

TEST_F(CommandLine, AUsageErrorIsNamedOnStandardErrorWithWhereTheHelpIs) {
  struct Case {
    std::vector<std::string> arguments;
    std::string command;  // what the message begins with and which help it points at
    std::string message;
  };
  // None of the files named here exist, and the messages speak of the arguments alone: the command
  // line is checked before any file is opened. A misspelt subcommand belongs to the program
  // itself, so it points at "kelmar --help". With one operand, find takes it for the word and
  // misses the index.
  const Case cases[] = {
      {{"--printer"}, "kelmar", "--printer needs a TARGET"},
      {{"--bogus"}, "kelmar", "unknown option '--bogus'"},
      {{"exprt", "x.idx"},
       "kelmar",
       "'exprt' is not a folder, a file or a subcommand; did you mean 'export'?"},
      {{"export"}, "kelmar export", "missing INDEX"},
      {{"export", "--bogus", "x.idx"}, "kelmar export", "unknown option '--bogus'"},
      {{"export", "a.idx", "b.csv", "c"}, "kelmar export", "extra operand 'c'"},
      {{"export", "--format", "xml", "x.idx"},
       "kelmar export",
       "--format must be csv, json, jsonl or html, not 'xml'"},
      {{"export", "x.idx", "--format"}, "kelmar export", "--format needs a FORMAT"},
      {{"import", "--replace", "--backup", "a.csv", "b.idx"},
       "kelmar import",
       "--replace and --backup cannot go together"},
      {{"find", "pie"}, "kelmar find", "missing INDEX"},
      {{"find", "--field=page", "pie", "x.idx"},
       "kelmar find",
       "--field must be recipe, category, source or all, not 'page'"},
      {{"list", "--sort", "page", "x.idx"},
       "kelmar list",
       "--sort must be recipe, category or source, not 'page'"},
  };
  for (const Case& c : cases) {
    Ran ran = kelmar(c.arguments);
    EXPECT_EQ(ran.status, 2) << c.message;
    // Standard output stays empty, so a program reading it through a pipe never receives the text
    // of an error.
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.error, c.command + ": " + c.message + "\nTry '" + c.command +
                             " --help' for more information.\n");
  }
  EXPECT_EQ(names_here(), std::vector<std::string>{});
}

TEST_F(CommandLine, HelpAndVersionThatCannotBeWrittenAreNamed) {
  struct Case {
    std::string words;
    std::string command;
  };
  for (const Case& c : {Case{"--help", "kelmar"}, Case{"--version", "kelmar"},
                        Case{"export --help", "kelmar export"}, Case{"find -h", "kelmar find"}}) {
    // Help is short enough to wait in an output buffer, where a failed write shows only when the
    // buffer is flushed. Status 2 shows that the program looks at the result of that flush too.
    Ran full = run({"sh", "-c", "kelmar " + c.words + " >/dev/full"});
    EXPECT_EQ(full.status, 2) << c.words;
    EXPECT_EQ(full.error, c.command + ": write error: No space left on device\n");
  }
}

// ---- other programs reading what export writes

class Consumers : public CommandLine {
 protected:
  void SetUp() override {
    CommandLine::SetUp();
    std::string gone = record("Gone, \"old\" pie", "Dessert", " Old Book", 0);
    gone[0] = static_cast<char>(251);
    // The records hold what a reader could easily lose: accents, a comma with quotes, a leading
    // blank in the source, an empty page, and the page "5  ", whose trailing blanks make it a text
    // and not a number.
    put(place_ / "r.idx", index_of({record("Cr\x8ame br\x96l\x82\x65", "Dessert", "Caf\x82", 20),
                                    gone, record("Soup", "Soup", "Pot", 0).substr(0, 72) + "5  "}));
  }
  // One expectation serves Python and jq alike, so all formats must carry the same values. The
  // deleted record has lost its G to the mark and has nothing between the bars for its page.
  const std::string expected =
      "Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\x65|Dessert|Caf\xc3\xa9|20|false\n"
      "one, \"old\" pie|Dessert| Old Book||true\n"
      "Soup|Soup|Pot|5  |false\n";
};

TEST_F(Consumers, PythonsCsvModuleReadsTheFieldsBack) {
  if (!have("python3")) GTEST_SKIP() << "python3 is not installed";
  // The file is opened with newline='' as Python's csv module asks, so that the module and not the
  // file object handles the line ends. The rows are read by column name.
  put(place_ / "read.py",
      "import csv, sys\n"
      "rows = list(csv.DictReader(open(sys.argv[1], encoding='utf-8', newline='')))\n"
      "for row in rows:\n"
      "    print('|'.join(row[k] for k in ('recipe','category','source','page','deleted')))\n");
  ASSERT_EQ(kelmar({"export", "r.idx", "r.csv"}).status, 0);
  Ran ran = run({"python3", "read.py", "r.csv"});
  EXPECT_EQ(ran.status, 0) << ran.error;
  EXPECT_EQ(ran.out, expected);
}

TEST_F(Consumers, JqReadsTheJsonAndTheJsonLines) {
  if (!have("jq")) GTEST_SKIP() << "jq is not installed";
  // "//" replaces a null page by an empty text. The deleted field must not go through it, because
  // jq treats false like null there and would put the empty text in its place.
  const std::string fields =
      "[.recipe, .category, .source, (.page // \"\" | tostring), (.deleted | tostring)] | "
      "join(\"|\")";
  ASSERT_EQ(kelmar({"export", "--format", "json", "r.idx", "r.json"}).status, 0);
  // The array has to be opened with ".[]" first; for the JSON lines below, jq applies the same
  // filter to each object by itself.
  Ran array = run({"jq", "-r", ".[] | " + fields, "r.json"});
  EXPECT_EQ(array.status, 0) << array.error;
  EXPECT_EQ(array.out, expected);
  ASSERT_EQ(kelmar({"export", "r.idx", "r.jsonl"}).status, 0);
  Ran lines = run({"jq", "-r", fields, "r.jsonl"});
  EXPECT_EQ(lines.out, expected);
  // The joined text cannot tell null from "" or 20 from "20", so the types are checked apart. With
  // -e jq's exit status is 0 only when the result is neither false nor null.
  EXPECT_EQ(run({"jq", "-e", ".[1].page == null and .[0].page == 20", "r.json"}).status, 0);
}

// ---- the examples of the documentation, run as they are written

// The command lines of a block in the README's section on the command line (indented four
// blanks) or between .EX and .EE in the manual page's subcommands, each beginning "kelmar ".
std::vector<std::string> readme_examples() {
  std::ifstream in(source_root / "README.md");
  std::vector<std::string> found;
  bool in_section = false;
  for (std::string line; std::getline(in, line);) {
    // Any other "## " heading ends the section. A "### " heading does not match, as its third
    // character is not a blank, so subsections stay inside.
    if (line.rfind("## ", 0) == 0) in_section = line.find("command line") != std::string::npos;
    if (in_section && line.rfind("    kelmar ", 0) == 0) found.push_back(line.substr(4));
  }
  return found;
}

std::vector<std::string> manual_examples() {
  // If the page cannot be opened, the loop never runs and the list is empty, which the caller's
  // check for at least four examples then reports.
  std::ifstream in(source_root / "desktop" / "kelmar.1");
  std::vector<std::string> found;
  bool in_section = false;
  bool in_example = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH ", 0) == 0) in_section = line == ".SH SUBCOMMANDS";
    if (line.rfind(".EX", 0) == 0) in_example = true;
    if (line.rfind(".EE", 0) == 0) in_example = false;
    if (!in_section || !in_example || line.rfind("kelmar ", 0) != 0) continue;
    // As the page shows it: roff's \- is a hyphen, \e a backslash.
    std::string shown;
    for (std::size_t at = 0; at < line.size(); ++at) {
      // "\-\-format" becomes "--format". The second index is checked so that a backslash at the
      // end of a line is copied and not read past, and other escapes are left as they stand.
      if (line[at] == '\\' && at + 1 < line.size() &&
          (line[at + 1] == '-' || line[at + 1] == 'e')) {
        shown.push_back(line[at + 1] == '-' ? '-' : '\\');
        ++at;
      } else {
        shown.push_back(line[at]);
      }
    }
    found.push_back(shown);
  }
  return found;
}

TEST_F(CommandLine, TheExamplesOfTheReadmeAndTheManualPageRunAsWritten) {
  for (const auto& [document, examples] :
       {std::pair{"README.md", readme_examples()}, std::pair{"kelmar.1", manual_examples()}}) {
    EXPECT_GE(examples.size(), 4u) << document;
    // The examples may change the index, so each document starts with a fresh copy. Within one
    // document they run in order in the same directory and may use what an earlier one wrote.
    fs::copy_file(source_root / "demo" / "kelmar.idx", place_ / "kelmar.idx",
                  fs::copy_options::overwrite_existing);
    // A sync tool's conflict copy: the index with its first recipe typed again in capitals.
    std::string demo = contents_of(place_ / "kelmar.idx");
    std::string retyped = demo.substr(0, demo.find("\r\n"));
    // Only the 28 characters of the recipe are changed, and of these only a to z, so accented
    // letters in code page 437 keep their codes. The result has the recipe and source of the first
    // record in another case.
    std::transform(retyped.begin(), retyped.begin() + 28, retyped.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    put(place_ / "kelmar.sync-conflict-20250301-101500-ABC1234.idx", demo + retyped + "\r\n");
    // A friend's file to add.
    put(place_ / "shared.csv",
        "recipe,category,source,page,deleted\r\nShared pie,Dessert,A friend's book,12,false\r\n");
    for (const std::string& example : examples) {
      // set -e ends the example at the first command that fails, so in a line of several commands
      // an early failure is not hidden by a later success.
      Ran ran = run({"sh", "-c", "set -e; " + example});
      EXPECT_EQ(ran.status, 0) << document << ": " << example << "\n" << ran.error;
    }
  }
}

}  // namespace
