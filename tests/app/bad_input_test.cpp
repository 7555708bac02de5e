// Odd records and odd search texts through the whole program: lines loaded shorter or longer
// than a record, control characters, the deleted mark and bytes above 127 in any column,
// fields of blanks; search texts of every length up to the field's width, of blanks only and
// of accented capitals. Each is searched, shown, edited and sorted as it stands.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/runtime/text.h"
#include "store/record_store.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"

namespace {

using testing_support::after_about;
using testing_support::index_bytes;
using testing_support::record_line;
using testing_support::records_held;
using testing_support::run_kelmar;
using testing_support::RunResult;
using testing_support::ScratchDirectory;
using testing_support::screen_shows;
using Lines = std::vector<std::string>;

// A line of 75 characters, each made from its column by `byte_of`.
template <typename ByteOf>
std::string line_of_bytes(ByteOf byte_of) {
  std::string line(store::record_length, ' ');
  for (int i = 0; i < store::record_length; ++i) line[static_cast<std::size_t>(i)] = byte_of(i);
  return line;
}

Lines odd_records() {
  return {
      // The first line is a whole record, or the file is not read; its fields are all letters.
      record_line("abcdefghijklmnopqrstuvwxyz01", "ABCDEFGHIJKLMNOP", "qrstuvwxyz0123456789ABCDE",
                  "999"),
      "Pie",
      "",
      std::string(29, ' ') + "Cake",
      // Every control character but LF, which ends the line.
      line_of_bytes([](int i) { return static_cast<char>(i % 32 == 10 ? 9 : i % 32); }),
      std::string(store::record_length, store::deleted_mark),
      line_of_bytes([](int i) { return static_cast<char>(128 + i); }),
      std::string(store::record_length, ' '),
      std::string(200, 'x'),
      std::string(1, store::deleted_mark) + "ie" + std::string(40, '\xe9'),
  };
}

struct SearchField {
  store::Field field;
  const char* letter;  // in the "Search for" popup
};

constexpr SearchField recipe{store::recipe_field, "r"};
constexpr SearchField category{store::category_field, "c"};
constexpr SearchField source{store::source_field, "s"};

// The slots whose field holds the text in lower case, the field lowered too.
std::vector<std::size_t> matching(const Lines& lines, const store::Field& field,
                                  const std::string& typed) {
  const std::string text = runtime::to_lower(typed);
  std::vector<std::size_t> slots;
  for (std::size_t slot = 0; slot < lines.size(); ++slot) {
    const std::string shown = runtime::to_lower(store::field_text(lines[slot], field));
    if (shown.find(text) != std::string::npos) slots.push_back(slot);
  }
  return slots;
}

std::string repeated(const std::string& keys, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += keys;
  return all;
}

struct Search {
  SearchField field;
  std::string typed;  // UTF-8, as the script types it
  std::string cp437;  // the same text as the program holds it
};

// Texts of blanks only, accented capitals and small letters, the deleted mark.
const std::vector<Search> odd_searches = {
    {recipe, " ", " "},
    {recipe, "   ", "   "},
    {category, " ", " "},
    {source, "                         ", std::string(25, ' ')},
    {recipe, "\u00c9", "\x90"},
    {category, "\u00f1", "\xa4"},
    {source, "\u2591", "\xb0"},
    {recipe, "\u221a", "\xfb"},
    {category, "\u221a\u221a", "\xfb\xfb"},
    {recipe, "\u221aie", "\xfbie"},
};

// Find on the screen, Next on every card: the count of all matches and the store untouched.
std::string find_script(const Search& search, std::size_t matches, const std::string& shot) {
  return "key Alt+F\nkey s\nkey " + std::string(search.field.letter) + "\ntype " + search.typed +
         "\nkey Enter\n" + repeated("key n\n", matches) + "shot " + shot + "\nkey Enter\n";
}

std::string summary_of(std::size_t matches) {
  return matches == 0 ? "No matches found!" : std::to_string(matches) + " matches found!";
}

TEST(BadInputFind, TextsOfEveryLengthUpToTheFieldsWidth) {
  ScratchDirectory directory;
  const Lines lines = odd_records();
  directory.write("kelmar.idx", index_bytes(lines));
  std::string script;
  std::vector<std::pair<std::string, std::size_t>> expected;  // shot, matches
  for (const SearchField& field : {recipe, category, source}) {
    const std::string whole(store::field_text(lines[0], field.field));
    for (std::size_t length = 1; length <= whole.size(); ++length) {
      const Search search{field, whole.substr(0, length), whole.substr(0, length)};
      const std::size_t matches = matching(lines, field.field, search.cp437).size();
      const std::string shot = std::string(field.letter) + std::to_string(length);
      script += find_script(search, matches, shot);
      expected.emplace_back(shot, matches);
    }
  }
  RunResult run = run_kelmar(after_about(script));
  for (const auto& [shot, matches] : expected) {
    EXPECT_NE(matches, 0u) << shot;
    EXPECT_TRUE(screen_shows(run.shots.at(shot), summary_of(matches))) << shot;
  }
  EXPECT_EQ(records_held(), lines);
}

TEST(BadInputFind, BlanksAccentsAndTheDeletedMarkOnOddRecords) {
  ScratchDirectory directory;
  const Lines lines = odd_records();
  directory.write("kelmar.idx", index_bytes(lines));
  std::string script;
  for (std::size_t i = 0; i < odd_searches.size(); ++i) {
    const Search& search = odd_searches[i];
    script += find_script(search, matching(lines, search.field.field, search.cp437).size(),
                          std::to_string(i));
  }
  RunResult run = run_kelmar(after_about(script));
  for (std::size_t i = 0; i < odd_searches.size(); ++i) {
    const Search& search = odd_searches[i];
    const std::size_t matches = matching(lines, search.field.field, search.cp437).size();
    EXPECT_NE(matches, 0u) << i;
    EXPECT_TRUE(screen_shows(run.shots.at(std::to_string(i)), summary_of(matches))) << i;
  }
  EXPECT_EQ(records_held(), lines);
}

// Modify with Enter on every field: one without a Recipe marked deleted, every other byte kept,
// a short line's length too.
TEST(BadInputModify, EveryMatchKeptByteForByteOrMarkedDeleted) {
  for (const Search& search : odd_searches) {
    ScratchDirectory directory;
    const Lines lines = odd_records();
    directory.write("kelmar.idx", index_bytes(lines));
    Lines expected = lines;
    std::string keys;
    for (std::size_t slot : matching(lines, search.field.field, search.cp437)) {
      std::string& line = expected[slot];
      const bool no_recipe = store::field_text(line, store::recipe_field).empty();
      keys += repeated("key Enter\n", no_recipe ? 1 : 4) + "key y\n";
      if (no_recipe && line.empty()) line = " ";
      if (no_recipe) line[0] = store::deleted_mark;
    }
    run_kelmar(after_about("key Alt+M\nkey " + std::string(search.field.letter) + "\ntype " +
                           search.typed + "\nkey Enter\n" + keys + "key Enter\n"));
    EXPECT_EQ(records_held(), expected) << search.cp437;
    EXPECT_TRUE(store::records.modified) << search.cp437;
  }
}

// The kept records in order of their key from the field's first column to the line's end;
// lines equal there may come in either order.
TEST(BadInputSort, EveryFieldEitherWayOnOddRecords) {
  const Lines lines = odd_records();
  Lines kept;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(kept), [](const std::string& line) {
    return line.empty() || line[0] != store::deleted_mark;
  });
  std::sort(kept.begin(), kept.end());
  for (const SearchField& field : {recipe, category, source}) {
    const std::size_t offset = static_cast<std::size_t>(field.field.first_column - 1);
    auto key = [offset](const std::string& line) {
      return std::string(line.size() > offset ? std::string_view(line).substr(offset) : "");
    };
    for (const char* order : {"a", "d"}) {
      ScratchDirectory directory;
      directory.write("kelmar.idx", index_bytes(lines));
      run_kelmar(
          after_about("key Alt+S\nkey " + std::string(field.letter) + "\nkey " + order + "\n"));
      Lines held = records_held();
      Lines keys;
      for (const std::string& line : held) keys.push_back(key(line));
      // Unsigned byte order, as std::string compares its characters.
      if (*order == 'a') {
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << field.letter << order;
      } else {
        EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend())) << field.letter << order;
      }
      std::sort(held.begin(), held.end());
      EXPECT_EQ(held, kept) << field.letter << order;
    }
  }
}

}  // namespace
