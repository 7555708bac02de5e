// The subcommands over a whole collection, run as a user runs them: merge, dupes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/interchange/command_line.h"

namespace {

using namespace command_line_testing;

// ---- merge

class Merging : public CommandLine {
 protected:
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
  Ran ran = kelmar({"merge", "kelmar.idx", copy});
  EXPECT_EQ(ran.status, 0) << ran.error;
  EXPECT_EQ(contents_of(place_ / "kelmar.idx"), index_of({apple, soup, stew, apple_page, cake}));
  EXPECT_EQ(ran.out, copy +
                         ": 2 records added, 1 of them likely a duplicate\n"
                         "kelmar dupes kelmar.idx lists the likely duplicates\n");
  EXPECT_EQ(names_here(), (std::vector<std::string>{"kelmar.idx", copy})) << "no backup asked";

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
  gone_soup[0] = static_cast<char>(251);
  put(place_ / "kelmar.idx", index_of({apple}));
  put(place_ / "kelmar (conflicted copy 2025-03-01).idx", index_of({apple, apple, gone_soup}));
  put(place_ / "kelmar.idx.orig", index_of({gone_soup, soup}) + stew);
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
  Ran missing = kelmar({"merge", "kelmar.idx", "more.idx", "gone.idx"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.error, "kelmar merge: gone.idx: No such file or directory; nothing written\n");
  Ran no_index = kelmar({"merge", "none.idx", "more.idx"});
  EXPECT_EQ(no_index.status, 2);
  EXPECT_NE(no_index.error.find("none.idx: No such file"), std::string::npos) << no_index.error;
  EXPECT_EQ(kelmar({"merge", "kelmar.idx"}).status, 2) << "no OTHER";
  fs::create_directory(place_ / "folder.idx");
  EXPECT_EQ(kelmar({"merge", "kelmar.idx", "folder.idx"}).status, 2);
  EXPECT_EQ(contents_of(place_ / "kelmar.idx"), index_of({apple}));
  EXPECT_EQ(names_here(), (std::vector<std::string>{"folder.idx", "kelmar.idx", "more.idx"}));
}

// ---- dupes

class Duplicates : public CommandLine {
 protected:
  void SetUp() override {
    CommandLine::SetUp();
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
  EXPECT_EQ(csv.out,
            "group,file,recipe,category,source,page\r\n"
            "1,1,Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\x65,Dessert,Caf\xc3\xa9 Book,20\r\n"
            "1,4,CREME  BRULEE,Puddings,cafe book,\r\n"
            "2,5,Stra\xc3\x9f\x65nkuchen,Baking,Book A,3\r\n"
            "2,7,strassenkuchen,Baking,BOOK A,3\r\n");
  Ran text = kelmar({"dupes", "--format", "text", "r.idx"});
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
  EXPECT_EQ(kelmar({"dupes", "--format", "yaml", "r.idx"}).status, 2);
}

}  // namespace
