/*
 * Runs read_whole_number over a table of texts, each with its own range, and compares the optional
 * it returns. A number comes back when the whole text is decimal digits, with at most a minus in
 * front, and lies within the range, both ends included; anything else gives no value.
 */
#include "platform/whole_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace platform {
namespace {

struct NumberCase {
  const char* text;
  std::int64_t smallest;
  std::int64_t largest;
  // Empty when the text must be refused.
  std::optional<std::int64_t> number;
};

constexpr std::int64_t lowest = INT64_MIN;
constexpr std::int64_t highest = INT64_MAX;

TEST(WholeNumber, ReadsTheWholeTextWithinTheRange) {
  // 9223372036854775808 is one more than the type can hold, so overflow has to be noticed while
  // the digits are read, whereas 2147483648 fits the type and fails on the range given.
  const NumberCase cases[] = {
      {"0", lowest, highest, 0},
      {"42", lowest, highest, 42},
      {"-7", lowest, highest, -7},
      {"007", lowest, highest, 7},
      {"9223372036854775807", lowest, highest, highest},
      {"-9223372036854775808", lowest, highest, lowest},
      {"9223372036854775808", lowest, highest, std::nullopt},
      {"", lowest, highest, std::nullopt},
      {"-", lowest, highest, std::nullopt},
      {"+5", lowest, highest, std::nullopt},
      {" 5", lowest, highest, std::nullopt},
      {"5 ", lowest, highest, std::nullopt},
      {"12x", lowest, highest, std::nullopt},
      {"1.5", lowest, highest, std::nullopt},
      {"0x10", lowest, highest, std::nullopt},
      {"-1", 0, highest, std::nullopt},
      {"0", 0, highest, 0},
      {"2147483647", INT32_MIN, INT32_MAX, INT32_MAX},
      {"2147483648", INT32_MIN, INT32_MAX, std::nullopt},
      {"-2147483649", INT32_MIN, INT32_MAX, std::nullopt},
  };
  for (const NumberCase& test : cases) {
    EXPECT_EQ(read_whole_number(test.text, test.smallest, test.largest), test.number)
        << '"' << test.text << "\" in " << test.smallest << " .. " << test.largest;
  }
}

}  // namespace
}  // namespace platform
