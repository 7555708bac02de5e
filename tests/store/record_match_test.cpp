// The search rule of Modify and Find: a lower-cased text found anywhere in one field.

#include "store/record_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/runtime/text.h"
#include "store/record_store.h"

namespace {

// A record line with the Recipe, Category and Source in their columns, the page "12".
std::string line_of(std::string_view recipe, std::string_view category = "Dessert",
                    std::string_view source = "Baking Book") {
  std::string line(store::record_length, ' ');
  store::write_field(line, store::recipe_field.first_column, recipe);
  store::write_field(line, store::category_field.first_column, category);
  store::write_field(line, store::source_field.first_column, source);
  store::write_field(line, store::page_field.first_column, " 12");
  return line;
}

bool in_recipe(std::string_view line, std::string_view text) {
  return store::field_contains(line, store::recipe_field.first_column, store::recipe_field.width,
                               text);
}

struct MatchCase {
  std::string line;
  std::string text;
  bool found;
};

TEST(FieldContains, FindsTheTextInTheRecipeWhateverTheCase) {
  const MatchCase cases[] = {
      {line_of("Apple Pie"), "pie", true},
      {line_of("PIE CRUST"), "pie", true},
      {line_of("Pie"), "pie", true},
      {line_of("Pumpkin"), "pie", false},
      {line_of("P i e"), "pie", false},
      {line_of("Apple Pie"), "apple pie", true},
      // The search text is already in small letters: capitals in it never match.
      {line_of("Apple Pie"), "PIE", false},
      // The blanks that fill the field count, so a trailing blank finds a word's end.
      {line_of("Apple Pie"), "pie ", true},
      {line_of("Pies"), "pie ", false},
      {line_of("Twenty-eight letters: endpie"), "pie", true},
      {line_of("Twenty-eight letters: endpie"), "pie ", false},
      {line_of("Apple Pie"), "  ", true},
      // The first letter in both cases, many times, before the match or with none.
      {line_of("pPpPiPIE"), "pie", true},
      {line_of("Pi pI PI pip"), "pie", false},
      {line_of("\x90t\x82 \x90T\x90"), "\x82t\x82", true},
      // Only the field is searched: the Category and the Source lie outside it.
      {line_of("Stew", "Pie"), "pie", false},
      {line_of("Stew"), "stew dessert", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(in_recipe(c.line, c.text), c.found) << "'" << c.line << "' for '" << c.text << "'";
  }
}

TEST(FieldContains, SearchesTheOtherFieldsInTheirOwnColumns) {
  std::string line = line_of("Stew", "Main Course", "Kitchen Notes");
  EXPECT_TRUE(store::field_contains(line, 30, 16, "course"));
  EXPECT_TRUE(store::field_contains(line, 30, 16, "course     "));
  EXPECT_FALSE(store::field_contains(line, 30, 16, "course      ")) << "one blank past the field";
  EXPECT_TRUE(store::field_contains(line, 47, 25, "notes"));
  EXPECT_FALSE(store::field_contains(line, 47, 25, "course"));
}

TEST(FieldContains, LowersTheEightAccentedCapitalsAndNoOtherByte) {
  // Every byte alone in a field must match exactly the byte the text service lowers it to.
  for (int byte = 1; byte < 256; ++byte) {
    std::string field(1, static_cast<char>(byte));
    std::string lowered = runtime::to_lower(field);
    for (int other = 1; other < 256; ++other) {
      std::string text(1, static_cast<char>(other));
      EXPECT_EQ(store::field_contains(field, 1, 1, text), text == lowered)
          << "field byte " << byte << ", text byte " << other;
    }
  }
  std::string line = line_of("\x80r\x90me \x8E\x8F\x92\x99\xA5\x9A");
  EXPECT_TRUE(in_recipe(line, "\x87r\x82me \x84\x86\x91\x94\xA4\x81"));
  EXPECT_TRUE(in_recipe(line_of("\xFBpple Pie"), "pple"));
  EXPECT_FALSE(in_recipe(line_of("\xFBpple Pie"), "apple")) << "a deleted record's first letter";
}

TEST(FieldContains, AShortLineIsReadAsFarAsItGoes) {
  EXPECT_TRUE(store::field_contains("Apple Pie", 1, 28, "pie"));
  EXPECT_FALSE(store::field_contains("Apple Pie", 1, 28, "pie ")) << "no blanks past the line";
  EXPECT_TRUE(store::field_contains(std::string(29, ' ') + "Sou", 30, 16, "sou"));
  EXPECT_FALSE(store::field_contains(std::string(29, ' ') + "Sou", 30, 16, "soup"));
  EXPECT_FALSE(store::field_contains("Apple Pie", 30, 16, "a")) << "the line ends before";
  EXPECT_FALSE(store::field_contains("", 1, 28, "a"));
}

TEST(FieldContains, AnEmptyTextIsFoundInAnyField) {
  EXPECT_TRUE(in_recipe(line_of("Stew"), ""));
  EXPECT_TRUE(store::field_contains("", 1, 28, ""));
}

// The walk of Modify and Find over the slots, which looks only where a scan over the block
// finds the text's first two characters, must find exactly the slots that field_contains
// finds, one by one, wherever the lines lie.

struct SearchField {
  int first_column;
  int length;
};
constexpr SearchField recipe{1, 28};
constexpr SearchField category{30, 16};
constexpr SearchField source{47, 25};
// Columns of a long line's first piece that reach its end.
constexpr SearchField piece_end{255, 10};

// The text loaded as the loader loads a file: each line ended by its LF, less one CR before
// it, cut into pieces of 261, the block kept up to the last character stored.
void load_text(store::RecordLines& lines, std::size_t first_slot, const std::string& text) {
  std::size_t slot = first_slot;
  std::size_t stored_end = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t line_end = std::min(text.find('\n', start), text.size());
    std::size_t end = line_end > start && text[line_end - 1] == '\r' ? line_end - 1 : line_end;
    std::size_t piece = start;
    do {
      std::size_t length = std::min<std::size_t>(end - piece, 261);
      lines.place_loaded(slot++, piece, static_cast<std::uint32_t>(length));
      if (length > 0) stored_end = piece + length;
      piece += length;
    } while (piece < end);
    start = line_end + 1;
  }
  auto* block = new char[stored_end];
  std::memcpy(block, text.data(), stored_end);
  lines.adopt_block(block, stored_end, [](char* bytes, std::size_t) { delete[] bytes; });
}

std::vector<std::size_t> expected_matches(const store::RecordLines& lines, std::size_t count,
                                          SearchField field, const std::string& text) {
  std::vector<std::size_t> found;
  for (std::size_t slot = 0; slot < count; ++slot) {
    if (store::field_contains(lines.line(slot), field.first_column, field.length, text)) {
      found.push_back(slot);
    }
  }
  return found;
}

std::vector<std::size_t> walked_matches(const store::RecordLines& lines, std::size_t count,
                                        SearchField field, const std::string& text) {
  store::FieldSearch search(field.first_column, field.length, text);
  std::vector<std::size_t> found;
  for (std::size_t slot = search.next_match(lines, 0, count); slot < count;
       slot = search.next_match(lines, slot + 1, count)) {
    found.push_back(slot);
  }
  return found;
}

std::string printable(const std::string& text) {
  std::string shown;
  for (unsigned char c : text) {
    shown += c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : "\\x" + std::to_string(c);
  }
  return shown;
}

// Every text and field of the table walked over the lines, each walk against the rule.
void expect_walks_find_what_the_rule_finds(const store::RecordLines& lines, std::size_t count,
                                           const std::string& state) {
  const std::vector<std::string> texts = {"pie",  "p",  "e",    "pie ",  "  ", "\x82t",
                                          "\x82", "k",  "\xfb", "\xfbp", "ie", "9",
                                          "99",   "ci", "pie!", "x"};
  for (SearchField field : {recipe, category, source, piece_end}) {
    for (const std::string& text : texts) {
      EXPECT_EQ(walked_matches(lines, count, field, text),
                expected_matches(lines, count, field, text))
          << state << ": '" << printable(text) << "' from column " << field.first_column;
    }
  }
}

// Records holding the texts of the table where a one-pass search could go wrong.
std::string tricky_records() {
  struct Line {
    std::string text;
    std::string end = "\r\n";
  };
  std::vector<Line> lines = {
      {line_of("Apple Pie")},
      {line_of("PIE CRUST", "Pie")},
      {line_of("\xFBpple pie")},  // deleted
      // "pi" at the Recipe's end, its "e" in the column after it.
      {line_of(std::string(26, 'x') + "pie")},
      {line_of("Stew", "Soup", "Pie Book")},
      // A line ending in "pi" before a line beginning with "e", an LF alone between.
      {"Apple pi", "\n"},
      {"e" + line_of("Ended by LF alone").substr(1), "\n"},
      {""},
      {line_of("\x90t\x82 T\x90", "\x90T")},
      // "pi" ends the line's first piece, "e" begins the next.
      {std::string(259, 'L') + "pie" + std::string(30, 'M')},
  };
  // Many records, for the places between 64-byte steps: "pie" at every column in turn.
  for (int column = 1; column <= 30; ++column) {
    lines.push_back({line_of(std::string(static_cast<std::size_t>(column - 1), ' ') + "pie")});
    lines.push_back({line_of("Recipe number 9" + std::to_string(column), "Fish", "Cookbook 99")});
  }
  // The last record holds the text at the very end of its Source, the last characters loaded.
  lines.push_back({line_of("Last", "Soup", std::string(21, ' ') + "pie!").substr(0, 71)});
  std::string text;
  for (const Line& line : lines) text += line.text + line.end;
  return text;
}

std::size_t line_count(const store::RecordLines& lines) {
  return lines.size();
}

TEST(FieldSearch, FindsInALoadedBlockWhatTheRuleFinds) {
  store::RecordLines lines;
  load_text(lines, 0, tricky_records());
  expect_walks_find_what_the_rule_finds(lines, line_count(lines), "loaded");
  EXPECT_EQ(walked_matches(lines, line_count(lines), source, "pie!"),
            std::vector<std::size_t>{line_count(lines) - 1})
      << "the last record, to its last character";
  EXPECT_TRUE(walked_matches(lines, line_count(lines), recipe, "xpie").empty())
      << "the column after the Recipe";
  // Slots past those written read as "", and a walk may be bounded anywhere.
  expect_walks_find_what_the_rule_finds(lines, line_count(lines) + 5, "past the slots");
  expect_walks_find_what_the_rule_finds(lines, 7, "the first 7");
}

TEST(FieldSearch, FindsWhatTheRuleFindsWhereLinesLeftTheirPlaces) {
  store::RecordLines lines;
  lines.assign(0, line_of("Typed pie before the load"));
  load_text(lines, 1, tricky_records());
  const std::size_t count = line_count(lines);
  expect_walks_find_what_the_rule_finds(lines, count, "after a typed line");
  // Changed in place (shorter), moved out of the block (holding an LF, or longer), emptied,
  // typed after the load.
  lines.assign(1, "Apple pi");
  lines.assign(3, line_of("Pie moved out\n"));
  lines.assign(6, std::string(300, 'p') + "ie");
  lines.assign(8, "");
  lines.assign(count, line_of("Typed pie after the load"));
  expect_walks_find_what_the_rule_finds(lines, count + 1, "changed");
  lines.drop_marked(count + 1, '\xfb');
  expect_walks_find_what_the_rule_finds(lines, count, "deleted ones dropped");
  lines.sort(count, 0, store::SortOrder::descending);
  expect_walks_find_what_the_rule_finds(lines, count, "sorted");
}

TEST(FieldSearch, FindsWhatTheRuleFindsInTypedLines) {
  store::RecordLines lines;
  const std::string text = tricky_records();
  std::size_t slot = 0;
  for (std::size_t start = 0; start < text.size(); ++slot) {
    std::size_t end = text.find('\n', start);
    lines.assign(slot, text.substr(start, end - start - (text[end - 1] == '\r' ? 1 : 0)));
    start = end + 1;
  }
  // A typed line has its length before it, 75 being a "K".
  expect_walks_find_what_the_rule_finds(lines, slot, "typed");
}

// Modify changes each match before it asks for the next: the walk goes on from there.
TEST(FieldSearch, GoesOnAfterTheMatchJustChanged) {
  store::RecordLines lines;
  load_text(lines, 0, tricky_records());
  const std::size_t count = line_count(lines);
  const std::vector<std::size_t> expected = expected_matches(lines, count, recipe, "pie");
  store::FieldSearch search(recipe.first_column, recipe.length, "pie");
  std::vector<std::size_t> found;
  for (std::size_t slot = search.next_match(lines, 0, count); slot < count;
       slot = search.next_match(lines, slot + 1, count)) {
    found.push_back(slot);
    // Every other one moved out of the block, the others cut short in place.
    lines.assign(slot, found.size() % 2 == 0 ? std::string(lines.line(slot)) + "\n" : "pi");
  }
  EXPECT_EQ(found, expected);
}

}  // namespace
