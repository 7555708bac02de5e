// The search rule of Modify and Find: a lower-cased text found anywhere in one field.

#include "store/record_match.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
