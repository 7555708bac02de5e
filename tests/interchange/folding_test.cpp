// The folding of likely duplicates and the rule of the records an index lacks, as plain
// functions.

#include "interchange/folding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/adding.h"

namespace {

using interchange::Addition;

struct Folding {
  std::string text;  // CP437
  std::string folded;
};

TEST(Folding, FoldsCaseAccentsAndRunsOfBlanks) {
  const Folding cases[] = {
      {"Apple PIE", "apple pie"},
      {"  Apple   pie  ", "apple pie"},
      // É, é, è, ê, ë; Ç; Ñ; Ä, Å; Ö, Ü; ÿ; á, í, ó, ú.
      {"\x90\x82\x8a\x88\x89", "eeeee"},
      {"\x80\x87 \xa5\xa4 \x8e\x8f \x99\x9a \x98 \xa0\xa1\xa2\xa3", "cc nn aa ou y aiou"},
      {"Cr\x8ame br\x96l\x82\x65", "creme brulee"},
      {"\x92gg \x91", "aegg ae"},
      {"Stra\xe1\x65", "strasse"},
      // What is no letter stands for itself: digits, signs, the deleted mark, box pieces.
      {"Pie #2, 1/2 \xfb \xc4 \x9b", "pie #2, 1/2 \xfb \xc4 \x9b"},
      {"", ""},
      {"   ", ""},
  };
  for (const Folding& c : cases) {
    EXPECT_EQ(interchange::folded(c.text), c.folded) << "'" << c.text << "'";
  }
  EXPECT_EQ(interchange::folded_letters(" \x90T\x90  "), " ete  ") << "blanks kept as they are";
}

std::string line_of(std::string recipe, std::string category, std::string source,
                    std::string page) {
  recipe.resize(28, ' ');
  category.resize(16, ' ');
  source.resize(25, ' ');
  return recipe + " " + category + " " + source + " " + page;
}

TEST(Folding, RecordsAreLikelyTheSameByTheirRecipeAndSourceAlone) {
  const std::string apple =
      interchange::likely_same_key(line_of("Apple pie", "Dessert", "Book A", " 12"));
  EXPECT_EQ(apple, interchange::likely_same_key(line_of("APPLE  PIE", "Baking", "book a", "200")));
  EXPECT_NE(apple, interchange::likely_same_key(line_of("Apple pie", "Dessert", "Book B", " 12")));
  EXPECT_NE(apple, interchange::likely_same_key(line_of("Apple", "Dessert", "pie Book A", " 12")))
      << "the recipe does not run on into the source";
  std::string gone = line_of("Apple pie", "Dessert", "Book A", " 12");
  gone[0] = static_cast<char>(251);
  EXPECT_EQ(interchange::likely_same_key(gone), "") << "a deleted record is like none";
  EXPECT_EQ(interchange::likely_same_key(line_of("", "Dessert", "Book A", "  1")), "");
}

// Lines handed to RecordsAdded must stay in place: they are kept here.
struct Adding {
  std::vector<std::string> index;
  std::vector<std::vector<std::string>> files;
  std::vector<std::vector<Addition>> expected;
};

TEST(RecordsAdded, AddsEachLineTheIndexHoldsFewerTimesThanTheFileAndCountsLikelyDuplicates) {
  const std::string a = line_of("Apple pie", "Dessert", "Book A", " 12");
  const std::string a_again = line_of("apple pie", "Dessert", "Book A", " 13");
  const std::string b = line_of("Soup", "Soup", "Book B", "  7");
  const std::string c = line_of("Stew", "Main", "Book B", "  9");
  std::string gone = c;
  gone[0] = static_cast<char>(251);
  const Adding cases[] = {
      {{a, b}, {{a, b}}, {{Addition::held, Addition::held}}},
      {{a}, {{b, a_again}}, {{Addition::added, Addition::added_likely_duplicate}}},
      // A line twice in a file and once in the index: the second is added.
      {{a},
       {{a, a, b}, {a, b, c}},
       {{Addition::held, Addition::added_likely_duplicate, Addition::added},
        {Addition::held, Addition::held, Addition::added}}},
      // Two files with the same new line: it is added once.
      {{}, {{c}, {c}}, {{Addition::added}, {Addition::held}}},
      // The deleted record differs from the live one, and is likely the same as none.
      {{c}, {{gone}}, {{Addition::added}}},
      {{gone}, {{c}}, {{Addition::added}}},
  };
  int number = 0;
  for (const Adding& adding : cases) {
    ++number;
    interchange::RecordsAdded records;
    for (const std::string& line : adding.index) records.hold(line);
    for (std::size_t file = 0; file < adding.files.size(); ++file) {
      records.next_file();
      std::vector<Addition> got;
      for (const std::string& line : adding.files[file]) got.push_back(records.add(line));
      EXPECT_EQ(got, adding.expected[file]) << "case " << number << ", file " << file + 1;
    }
  }
}

}  // namespace
