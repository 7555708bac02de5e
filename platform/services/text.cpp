// The number reader and the case conversion of app/runtime/text.h.

#include "app/runtime/text.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {
namespace {

struct LetterPair {
  std::uint8_t capital;
  std::uint8_t small;
};

// The CP437 letters outside A-Z that have both cases in the character set.
constexpr std::array<LetterPair, 8> cp437_pairs = {{
    {128, 135},  // C cedilla
    {154, 129},  // U diaeresis
    {144, 130},  // E acute
    {142, 132},  // A diaeresis
    {143, 134},  // A ring
    {146, 145},  // AE
    {153, 148},  // O diaeresis
    {165, 164},  // N tilde
}};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t digits_from(std::string_view text, std::size_t at) {
  while (at < text.size() && is_digit(text[at])) ++at;
  return at;
}

enum class Direction { to_upper, to_lower };

char converted(char c, Direction direction) {
  auto byte = static_cast<std::uint8_t>(c);
  for (const LetterPair& pair : cp437_pairs) {
    if (direction == Direction::to_upper && byte == pair.small)
      return static_cast<char>(pair.capital);
    if (direction == Direction::to_lower && byte == pair.capital)
      return static_cast<char>(pair.small);
  }
  if (direction == Direction::to_upper && c >= 'a' && c <= 'z')
    return static_cast<char>(c - 'a' + 'A');
  if (direction == Direction::to_lower && c >= 'A' && c <= 'Z')
    return static_cast<char>(c - 'A' + 'a');
  return c;
}

std::string converted(std::string_view text, Direction direction) {
  std::string result(text);
  for (char& c : result) c = converted(c, direction);
  return result;
}

}  // namespace

NumberRead read_number(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  std::size_t digits_begin = at;
  at = digits_from(text, at);
  bool whole_digits = at > digits_begin;
  bool fraction_digits = false;
  if (at < text.size() && text[at] == '.') {
    std::size_t fraction_end = digits_from(text, at + 1);
    fraction_digits = fraction_end > at + 1;
    // A point belongs to the number only beside a digit: "7." is 7, "." alone no number.
    if (whole_digits || fraction_digits) at = fraction_end;
  }
  if (!whole_digits && !fraction_digits) return {};

  std::string_view number = text.substr(digits_begin, at - digits_begin);
  double value = 0.0;
  std::from_chars(number.data(), number.data() + number.size(), value);
  return {static_cast<int>(at), negative ? -value : value};
}

std::string to_upper(std::string_view text) {
  return converted(text, Direction::to_upper);
}

std::string to_lower(std::string_view text) {
  return converted(text, Direction::to_lower);
}

}  // namespace runtime
