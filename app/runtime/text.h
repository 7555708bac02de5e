#pragma once
// Text services: the number reader and the case conversion of CP437 text.

#include <string>
#include <string_view>

namespace runtime {

// What the number reader found at the start of a text: how many characters form the number
// (leading blanks included; 0 when the text does not begin with one) and its value.
struct NumberRead {
  int length = 0;
  double value = 0.0;
};

// The number reader: after any leading blanks, an optional sign, decimal digits and an
// optional fraction ("12", "-3", "+4.5", "7.", ".25"). What follows the number is not read.
NumberRead read_number(std::string_view text);

// Case conversion of CP437 text: A-Z to a-z and the eight capitals 128, 154, 144, 142, 143,
// 146, 153 and 165 to their small letters 135, 129, 130, 132, 134, 145, 148 and 164, or the
// other way; every other byte is kept.
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

}  // namespace runtime
