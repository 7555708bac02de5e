// The number reader and the case conversion, as plain functions.

#include <gtest/gtest.h>

#include <string>

#include "app/runtime.h"

namespace {

struct NumberCase {
  const char* text;
  int length;
  double value;
};

TEST(NumberReader, ReadsTheNumberAtTheStartOfTheText) {
  const NumberCase cases[] = {
      {"12", 2, 12.0},     {"007", 3, 7.0}, {"  42", 4, 42.0},
      {"12x", 2, 12.0},    {"-3", 2, -3.0}, {"+4.5", 4, 4.5},
      {"12.9", 4, 12.9},   {"7.", 2, 7.0},  {".25", 3, 0.25},
      {" -0.5 ", 5, -0.5}, {"1e5", 1, 1.0}, {"3 4", 1, 3.0},
      {"", 0, 0.0},        {"   ", 0, 0.0}, {"x12", 0, 0.0},
      {"-", 0, 0.0},       {".", 0, 0.0},   {"+.x", 0, 0.0},
      {"- 1", 0, 0.0},     {"\t5", 0, 0.0}, {"123456789012", 12, 123456789012.0},
  };
  for (const NumberCase& c : cases) {
    runtime::NumberRead number = runtime::read_number(c.text);
    EXPECT_EQ(number.length, c.length) << '"' << c.text << '"';
    EXPECT_DOUBLE_EQ(number.value, c.value) << '"' << c.text << '"';
  }
}

TEST(CaseConversion, MapsTheLettersOfBothCasesAndNothingElse) {
  // The eight CP437 capitals and their small letters, after A-Z and a-z.
  const std::string capitals = "ABCXYZ\x80\x9A\x90\x8E\x8F\x92\x99\xA5";
  const std::string smalls = "abcxyz\x87\x81\x82\x84\x86\x91\x94\xA4";
  EXPECT_EQ(runtime::to_lower(capitals), smalls);
  EXPECT_EQ(runtime::to_upper(smalls), capitals);

  // Small letters without a capital in the character set (a circumflex, a grave, y
  // diaeresis), the sharp s, digits, signs and control bytes stay as they are.
  const std::string unchanged = std::string(
                                    "\x83\x85\x98\xE1"
                                    "09 @[`{~\t",
                                    13) +
                                '\0';
  EXPECT_EQ(runtime::to_lower(unchanged), unchanged);
  EXPECT_EQ(runtime::to_upper(unchanged), unchanged);
  EXPECT_EQ(runtime::to_upper("Pie Crust 2"), "PIE CRUST 2");
}

}  // namespace
