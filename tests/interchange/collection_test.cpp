// The subcommands over a whole collection, run as a user runs them: find, merge, dupes,
// sources and the page of export.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/interchange/command_line.h"

namespace {

using namespace command_line_testing;

// ---- find

class Finding : public CommandLine {
 protected:
  // The base SetUp has to run first, because it sets place_ and makes the directory that put()
  // writes into. The bytes are code page 437: \x8a is è, \x96 û, \x82 é and \xe1 ß. An "e" after
  // such a byte is written \x65, since "\x82e" would be read as one longer hex escape.
  void SetUp() override {
    CommandLine::SetUp();
    put(place_ / "r.idx", index_of({record("Apple and pear pie", "Dessert", "Book A", 12),
                                    record("Pie of apples", "Baking", "Book B", 30),
                                    record("Apple crumble", "Dessert", "Orchard Shop", 4),
                                    record("Cr\x8ame br\x96l\x82\x65", "Dessert", "Caf\x82", 20),
                                    record("CREME CARAMEL", "Dessert", "Stra\xe1\x65", 21),
                                    record("apple  pie", "Baking", "Book C", 7)}));
  }
};

// The recipes of CSV output, joined by "|".
std::string recipes_of(const std::string& csv) {
  // The first getline drops the header row. The cut at the first comma is right only while CSV
  // leaves the recipe unquoted, so the fixture's recipes hold no comma or quote. Output without
  // any row, as after an error, gives an empty string.
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  std::string joined;
  while (std::getline(in, line))
    joined += (joined.empty() ? "" : "|") + line.substr(0, line.find(','));
  return joined;
}

TEST_F(Finding, EveryWordMustStandInTheFieldInAnyOrder) {
  // Each pair holds the arguments between "find" and "r.idx", and the recipes expected in the
  // file's order. An empty expectation also stands for exit status 1. The single word "apple pie"
  // finds nothing, because the one record with the two words side by side has two blanks between
  // them; as separate words they find three records.
  const std::vector<std::pair<std::vector<std::string>, std::string>> searches = {
      {{"apple", "pie"}, "Apple and pear pie|Pie of apples|apple  pie"},
      {{"PIE", "apple"}, "Apple and pear pie|Pie of apples|apple  pie"},
      // Quoted, a piece keeps its blank, and blanks match blanks.
      {{"apple pie"}, ""},
      {{"pear pie"}, "Apple and pear pie"},
      {{"--field", "recipe", "apple", "pie"}, "Apple and pear pie|Pie of apples|apple  pie"},
      // In all fields each word may stand in another field; in one field, all in that one.
      {{"apple", "dessert"}, "Apple and pear pie|Apple crumble"},
      {{"--field", "recipe", "apple", "dessert"}, ""},
      {{"shop", "crumble"}, "Apple crumble"},
      // Find's rule: A-Z and the eight accented capitals in either case, no accent folded.
      {{"creme"}, "CREME CARAMEL"},
      {{"--fold", "creme"}, "Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\x65|CREME CARAMEL"},
      {{"--fold", "cr\xc3\xaame", "BR\xc3\x9cLEE"}, "Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\x65"},
      {{"--fold", "--field", "source", "strasse"}, "CREME CARAMEL"},
      {{"--fold", "caf\xc3\xa9", "cr\xc3\xa8me"}, "Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\x65"},
  };
  for (const auto& [words, recipes] : searches) {
    std::vector<std::string> arguments = {"find"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    arguments.push_back("r.idx");
    Ran ran = kelmar(arguments);
    EXPECT_EQ(ran.status, recipes.empty() ? 1 : 0) << words.back() << ": " << ran.error;
    EXPECT_EQ(recipes_of(ran.out), recipes) << words.back();
  }
  // The euro sign has no code in code page 437, so no record could hold it. That is reported as an
  // error with status 2 and the character named, not as a search without a match, which would be
  // status 1.
  Ran bad = kelmar({"find", "pie", "\xe2\x82\xac", "r.idx"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.error.find("\xe2\x82\xac"), std::string::npos) << bad.error;
  EXPECT_EQ(kelmar({"find", "r.idx"}).status, 2) << "no word";
}

TEST_F(Finding, ALargeFileSearchedInPartsGivesTheRecordsOfTheLoaderInTheFilesOrder) {
  // About 9 MB, so that it is read in parts: records with and without the word, lines longer
  // than 261 characters (read as pieces) with the word in a later piece, LF without CR, and
  // the word in text after the last line end, which is no record.
  std::string bytes;
  // 115000 lines of 75 characters and a line end come to nearly 9 MB. The word stands in one line
  // of seven, so matches fall in every stretch of the file and a part lost, repeated or out of
  // order changes the output.
  for (int line = 0; line < 115000; ++line) {
    std::string recipe = (line % 7 == 3 ? "Needle " : "Recipe ") + std::to_string(line);
    if (line % 1000 == 500) {
      // A long line is 75 + 200 characters, then a second record of 75, then 300 more. With pieces
      // of 261 characters the second record starts 14 characters into the second piece, so that
      // piece's recipe column reads 14 times "x" and then "NEEDLE in a pi", and the word is found
      // there.
      std::string longer = record(recipe, "Long", "Book", 1) + std::string(200, 'x');
      longer += record("NEEDLE in a piece " + std::to_string(line), "Long", "Book", 2);
      bytes += longer + std::string(300, 'y') + "\r\n";
    } else {
      bytes += record(recipe, "Soup", "Book " + std::to_string(line % 97), 1 + line % 999) +
               (line % 5 == 0 ? "\n" : "\r\n");
    }
  }
  bytes += record("Needle after the end", "Soup", "Book", 3);
  put(place_ / "big.idx", bytes);

  // The output of list serves as the yardstick: the expected matches are picked from its lines by
  // a plain search of the recipe column, so find is compared with what the loader reads and not
  // with the generator above.
  Ran all = kelmar({"list", "--format", "text", "big.idx"});
  ASSERT_EQ(all.status, 0) << all.error;
  std::istringstream lines(all.out);
  std::string expected;
  std::size_t expected_count = 0;
  for (std::string line; std::getline(lines, line);) {
    // The text format puts the recipe in the first 28 columns. Cutting by bytes works here because
    // the file is plain ASCII; an accented letter would take two bytes in the output.
    std::string recipe = line.substr(0, 28);
    for (char& c : recipe) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (recipe.find("needle") == std::string::npos) continue;
    expected += line + "\n";
    ++expected_count;
  }
  ASSERT_GT(expected_count, 16000u);
  // An empty word stands in every record: each part's lines are the loader's, each once.
  EXPECT_EQ(kelmar({"find", "--format", "text", "", "big.idx"}).out, all.out);
  Ran found = kelmar({"find", "--format", "text", "--field", "recipe", "needle", "big.idx"});
  EXPECT_EQ(found.status, 0) << found.error;
  EXPECT_EQ(found.out, expected);

  // The parts' JSON is one array.
  Ran json_lines = kelmar({"find", "--format", "jsonl", "needle", "big.idx"});
  // The array is built again from the JSON lines, one object to a line: two objects give "[",
  // "{..},", "{..}" and "]" on four lines. Parts that each wrote their own brackets, or a seam
  // without its comma, would differ from it.
  std::string array = "[";
  std::istringstream objects(json_lines.out);
  std::size_t count = 0;
  for (std::string object; std::getline(objects, object); ++count) {
    array += (count == 0 ? "\n" : ",\n") + object;
  }
  array += "\n]\n";
  EXPECT_EQ(count, expected_count);
  EXPECT_EQ(kelmar({"find", "--format", "json", "needle", "big.idx"}).out, array);
  Ran none = kelmar({"find", "--format", "json", "haystack", "big.idx"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "[]\n");
}

// ---- merge

class Merging : public CommandLine {
 protected:
  // The lines come without line ends, which index_of adds. apple and apple_page differ in the page
  // alone: they are two records to merge, but likely duplicates to its count, which goes by recipe
  // and source.
  const std::string apple = record("Apple pie", "Dessert", "Book A", 12);
  const std::string apple_page = record("Apple pie", "Dessert", "Book A", 13);
  const std::string soup = record("Soup", "Soup", "Book B", 7);
  const std::string stew = record("Stew", "Main", "Book B", 9);
  const std::string cake = record("Cake", "Baking", "Book C", 30);
};

TEST_F(Merging, AConflictCopyAddsWhatTheIndexLacksAfterItsOwnRecords) {
  put(place_ / "kelmar.idx", index_of({apple, soup, stew}));
  const std::string copy = "kelmar.sync-conflict-20250301-101500-ABC1234.idx";
  put(place_ / copy, index_of({apple, apple_page, stew, cake}));
  // The copy's apple and stew are in the index already, so apple_page and cake are added, in the
  // copy's order, behind the index's own three. Of these two apple_page shares recipe and source
  // with apple, hence "1 of them likely a duplicate".
  Ran ran = kelmar({"merge", "kelmar.idx", copy});
  EXPECT_EQ(ran.status, 0) << ran.error;
  EXPECT_EQ(contents_of(place_ / "kelmar.idx"), index_of({apple, soup, stew, apple_page, cake}));
  EXPECT_EQ(ran.out, copy +
                         ": 2 records added, 1 of them likely a duplicate\n"
                         "kelmar dupes kelmar.idx lists the likely duplicates\n");
  EXPECT_EQ(names_here(), (std::vector<std::string>{"kelmar.idx", copy})) << "no backup asked";

  // Merging the same copy a second time has to add nothing, so a user may repeat the command
  // without the index growing.
  Ran again = kelmar({"merge", "kelmar.idx", copy});
  EXPECT_EQ(again.status, 0) << again.error;
  EXPECT_EQ(again.out, copy +
                           ": 0 records added\nkelmar.idx holds every record already; it is "
                           "as it was\n");
  EXPECT_EQ(contents_of(place_ / "kelmar.idx"), index_of({apple, soup, stew, apple_page, cake}));
}

TEST_F(Merging, EveryFileIsTakenInTurnAndNothingIsEverDropped) {
  // A line twice in a copy is kept twice; a deleted record differs from the live one.
  std::string gone_soup = soup;
  // The deleted mark, code 251, takes the place of the first letter, so the line reads "√oup" and
  // is a different line from soup.
  gone_soup[0] = static_cast<char>(251);
  put(place_ / "kelmar.idx", index_of({apple}));
  put(place_ / "kelmar (conflicted copy 2025-03-01).idx", index_of({apple, apple, gone_soup}));
  put(place_ / "kelmar.idx.orig", index_of({gone_soup, soup}) + stew);
  // Lines are matched by count, not merely by presence. The first file's two apples meet one in
  // the index, so one is added, and gone_soup with it. The second file's gone_soup then meets the
  // one just added, which leaves soup and stew: "2 records added".
  Ran ran = kelmar({"merge", "--backup", "kelmar.idx", "kelmar (conflicted copy 2025-03-01).idx",
                    "kelmar.idx.orig"});
  EXPECT_EQ(ran.status, 0) << ran.error;
  // The text after the last line end is a record too, and gets its line end.
  EXPECT_EQ(contents_of(place_ / "kelmar.idx"), index_of({apple, apple, gone_soup, soup, stew}));
  EXPECT_EQ(contents_of(place_ / "kelmar.bak"), index_of({apple})) << "Write's backup";
  EXPECT_NE(ran.out.find("kelmar.idx.orig: 2 records added\n"), std::string::npos) << ran.out;

  // The index's own bytes stay as they are, a last line without its line end included.
  put(place_ / "bare.idx", apple + "\n" + soup);
  put(place_ / "more.idx", index_of({cake}));
  ASSERT_EQ(kelmar({"merge", "bare.idx", "more.idx"}).status, 0);
  EXPECT_EQ(contents_of(place_ / "bare.idx"), apple + "\n" + soup + "\r\n" + cake + "\r\n");
}

TEST_F(Merging, AFileThatCannotBeReadLeavesTheIndexAsItWas) {
  put(place_ / "kelmar.idx", index_of({apple}));
  put(place_ / "more.idx", index_of({soup}));
  // The readable more.idx comes before the missing file, so its record is at hand when the failure
  // is met. The index must still stay unchanged: either every file is merged or none.
  Ran missing = kelmar({"merge", "kelmar.idx", "more.idx", "gone.idx"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.error, "kelmar merge: gone.idx: No such file or directory; nothing written\n");
  Ran no_index = kelmar({"merge", "none.idx", "more.idx"});
  EXPECT_EQ(no_index.status, 2);
  EXPECT_NE(no_index.error.find("none.idx: No such file"), std::string::npos) << no_index.error;
  EXPECT_EQ(kelmar({"merge", "kelmar.idx"}).status, 2) << "no OTHER";
  fs::create_directory(place_ / "folder.idx");
  EXPECT_EQ(kelmar({"merge", "kelmar.idx", "folder.idx"}).status, 2);
  // These checks cover all the failed runs above at once, and the list of names shows that no
  // backup or temporary file was left either. The helper removes its own scratch files after each
  // run.
  EXPECT_EQ(contents_of(place_ / "kelmar.idx"), index_of({apple}));
  EXPECT_EQ(names_here(), (std::vector<std::string>{"folder.idx", "kelmar.idx", "more.idx"}));
}

// ---- dupes

class Duplicates : public CommandLine {
 protected:
  void SetUp() override {
    CommandLine::SetUp();
    // Apart from its deleted mark this record would be close to group 1, and it must not turn up
    // in any group. It stands sixth in the file, which is why the last Strasse record is number 7.
    std::string gone = record("Creme brulee", "Dessert", "Cafe Book", 9);
    gone[0] = static_cast<char>(251);
    put(place_ / "r.idx",
        index_of({record("Cr\x8ame br\x96l\x82\x65", "Dessert", "Caf\x82 Book", 20),
                  record("Apple pie", "Dessert", "Book A", 12),
                  record("Apple pie", "Dessert", "Book B", 12),
                  record("CREME  BRULEE", "Puddings", "cafe book", 0),
                  record("Stra\xe1\x65nkuchen", "Baking", "Book A", 3), gone,
                  record("strassenkuchen", "Baking", "BOOK A", 3)}));
  }
};

TEST_F(Duplicates, GroupsTheRecordsOfOneRecipeAndSourceWhateverTheirCaseAccentsAndBlanks) {
  Ran csv = kelmar({"dupes", "r.idx"});
  EXPECT_EQ(csv.status, 0) << csv.error;
  // A group takes its number from the order in which its first record stands in the file, and
  // "file" is the record's place there, counted from 1. Records 1 and 4 differ in category and
  // page, which do not matter. The apple pies, 2 and 3, differ in source, which does.
  EXPECT_EQ(csv.out,
            "group,file,recipe,category,source,page\r\n"
            "1,1,Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\x65,Dessert,Caf\xc3\xa9 Book,20\r\n"
            "1,4,CREME  BRULEE,Puddings,cafe book,\r\n"
            "2,5,Stra\xc3\x9f\x65nkuchen,Baking,Book A,3\r\n"
            "2,7,strassenkuchen,Baking,BOOK A,3\r\n");
  Ran text = kelmar({"dupes", "--format", "text", "r.idx"});
  // An empty line separates the groups, and the columns are padded by characters, not bytes:
  // "Crème brûlée" takes three bytes more than its letters. The record without a page ends at its
  // source, with no trailing blanks.
  EXPECT_EQ(text.out,
            "File #1       Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\x65                 Dessert          "
            "Caf\xc3\xa9 Book                  20\n"
            "File #4       CREME  BRULEE                Puddings         cafe book\n"
            "\n"
            "File #5       Stra\xc3\x9f\x65nkuchen                Baking           Book A      "
            "                3\n"
            "File #7       strassenkuchen               Baking           BOOK A                "
            "      3\n");
  Ran lines = kelmar({"dupes", "--format", "jsonl", "r.idx"});
  EXPECT_EQ(lines.out.substr(0, lines.out.find('\n')),
            "{\"group\":1,\"file\":1,\"recipe\":\"Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\x65\","
            "\"category\":\"Dessert\",\"source\":\"Caf\xc3\xa9 Book\",\"page\":20}");
}

TEST_F(Duplicates, ExitsOneWithoutDuplicatesAndTwoWithoutAnIndex) {
  put(place_ / "single.idx", index_of({record("Apple pie", "Dessert", "Book A", 12),
                                       record("Apple pie", "Dessert", "Book B", 12)}));
  Ran none = kelmar({"dupes", "--format", "json", "single.idx"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "[]\n");
  EXPECT_EQ(kelmar({"dupes", "missing.idx"}).status, 2);
  // r.idx exists and holds duplicates, so status 2 can come only from the unknown format.
  EXPECT_EQ(kelmar({"dupes", "--format", "yaml", "r.idx"}).status, 2);
}

// ---- sources

TEST_F(CommandLine, SourcesCountEachSourcesRecipesAndPagesInSortsOrder) {
  // Page 500 would show at once if deleted records were counted: Book A would have four recipes
  // and a highest page of 500.
  std::string gone = record("Gone", "Dessert", "Book A", 500);
  gone[0] = static_cast<char>(251);
  std::string left_aligned = record("Soup", "Soup", "Book A", 0);
  // The page field starts at 28 + 1 + 16 + 1 + 25 + 1 = 72. A page set to the left of its field
  // must be read as 3; if it were passed over, Book A's lowest page would be 12.
  left_aligned.replace(72, 3, "3  ");
  put(place_ / "r.idx",
      index_of({record("Pie", "Dessert", "Book A", 40), left_aligned, gone,
                record("Tart", "Dessert", "Book A", 12), record("Stew", "Main", "", 9),
                record("Cake", "Baking", "Caf\x82 Notes", 0),
                record("Bread", "Baking", "Almanac", 200)}));
  Ran csv = kelmar({"sources", "r.idx"});
  EXPECT_EQ(csv.status, 0) << csv.error;
  // A record without a source is counted under the empty name, which sorts first. A source whose
  // records have no page leaves both page columns empty instead of showing 0.
  EXPECT_EQ(csv.out,
            "source,recipes,lowest_page,highest_page\r\n"
            ",1,9,9\r\n"
            "Almanac,1,200,200\r\n"
            "Book A,3,3,40\r\n"
            "Caf\xc3\xa9 Notes,1,,\r\n");
  EXPECT_EQ(kelmar({"sources", "--format", "text", "r.idx"}).out,
            "                           1 recipe, page 9\n"
            "Almanac                    1 recipe, page 200\n"
            "Book A                     3 recipes, pages 3-40\n"
            "Caf\xc3\xa9 Notes                 1 recipe, no page\n");
  Ran json = kelmar({"sources", "--format", "json", "r.idx"});
  EXPECT_NE(json.out.find("{\"source\":\"Caf\xc3\xa9 Notes\",\"recipes\":1,\"lowest_page\":null,"
                          "\"highest_page\":null}\n]\n"),
            std::string::npos)
      << json.out;

  // An index that holds nothing but a deleted record has no sources, so the status is 1, as for a
  // search without a match, while the CSV header is still written.
  put(place_ / "gone.idx", index_of({gone}));
  Ran none = kelmar({"sources", "gone.idx"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "source,recipes,lowest_page,highest_page\r\n");
  EXPECT_EQ(kelmar({"sources", "missing.idx"}).status, 2);
}

// ---- the page (its behaviour in a browser is tested in page_test.cpp)

TEST_F(CommandLine, ThePageIsOneFileWhosePolicyAllowsItsOwnScriptAndStyleByTheirHashes) {
  if (!have("python3")) GTEST_SKIP() << "python3 is not installed";
  // The recipe is exactly 28 characters long, so record() cuts none of it and the markup reaches
  // the page whole.
  put(place_ / "r.idx", index_of({record("<img src=x onerror=alert(1)>", "Baking", "Book", 3)}));
  // SOURCE_DATE_EPOCH fixes the date in the title: 1767225600 seconds after the start of 1970 is
  // midnight UTC on 2026-01-01. Without it the title would change with the day of the run.
  Ran made = run({"env", "SOURCE_DATE_EPOCH=1767225600", "kelmar", "export", "r.idx", "r.html"});
  ASSERT_EQ(made.status, 0) << made.error;
  std::string html = contents_of(place_ / "r.html");
  EXPECT_NE(html.find("<title>r.idx: recipes, 2026-01-01</title>"), std::string::npos);
  EXPECT_NE(html.find("<td>&lt;img src=x onerror=alert(1)&gt;</td>"), std::string::npos);
  EXPECT_NE(html.find("[\"\\u003cimg src=x onerror=alert(1)\\u003e\",\"Baking\",\"Book\",\"3\"]"),
            std::string::npos);
  // The browser hashes the exact text between the tags, so the helper does the same and builds the
  // whole policy from its own digests. One blank changed in the script or style after hashing
  // would make the comparison print False. The last line counts the tags, as a second script would
  // not be covered by the one hash.
  put(place_ / "hashes.py",
      "import base64, hashlib, re, sys\n"
      "page = open(sys.argv[1], encoding='utf-8').read()\n"
      "policy = re.search(r'Content-Security-Policy\" content=\"([^\"]*)', page).group(1)\n"
      "def digest(text):\n"
      "    return base64.b64encode(hashlib.sha256(text.encode()).digest()).decode()\n"
      "script = re.search(r'<script>(.*?)</script>', page, re.S).group(1)\n"
      "style = re.search(r'<style>(.*?)</style>', page, re.S).group(1)\n"
      "print(policy == \"default-src 'none'; script-src 'sha256-%s'; style-src 'sha256-%s'; \"\n"
      "      \"base-uri 'none'; form-action 'none'\" % (digest(script), digest(style)))\n"
      "print(len(re.findall(r'<script>', page)), len(re.findall(r'<style>', page)))\n");
  Ran checked = run({"python3", "hashes.py", "r.html"});
  EXPECT_EQ(checked.out, "True\n1 1\n") << checked.error;

  // The format follows the name; --deleted is for the page alone.
  EXPECT_EQ(kelmar({"export", "r.idx", "r.htm"}).status, 0);
  EXPECT_EQ(contents_of(place_ / "r.htm").substr(0, 15), "<!DOCTYPE html>");
  Ran refused = kelmar({"export", "--deleted", "r.idx", "r.csv"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.error.find("--deleted is for --format html"), std::string::npos);
  EXPECT_FALSE(fs::exists(place_ / "r.csv"));
}

}  // namespace
