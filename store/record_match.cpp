#include "store/record_match.h"

#include <array>
#include <cstddef>

namespace store {
namespace {

// The lower-case rule of the PC character set: A-Z and eight accented capitals; every other
// byte stands for itself.
constexpr std::array<unsigned char, 256> make_lower_table() {
  std::array<unsigned char, 256> table{};
  for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
  for (int c = 'A'; c <= 'Z'; ++c)
    table[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c + 32);
  constexpr std::array<std::array<unsigned char, 2>, 8> accented = {{{128, 135},
                                                                     {154, 129},
                                                                     {144, 130},
                                                                     {142, 132},
                                                                     {143, 134},
                                                                     {146, 145},
                                                                     {153, 148},
                                                                     {165, 164}}};
  for (auto [capital, small] : accented) table[capital] = small;
  return table;
}

constexpr std::array<unsigned char, 256> lower_table = make_lower_table();

unsigned char lower(char c) {
  return lower_table[static_cast<unsigned char>(c)];
}

// The bytes that lower to each byte: itself unless it is a capital, and the capital that
// lowers to it; -1 where there is none.
struct Forms {
  int small = -1;
  int capital = -1;
};

constexpr std::array<Forms, 256> make_forms_table() {
  std::array<Forms, 256> table{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const std::size_t lowered = lower_table[byte];
    if (lowered == byte) {
      table[byte].small = static_cast<int>(byte);
    } else {
      table[lowered].capital = static_cast<int>(byte);
    }
  }
  return table;
}

constexpr std::array<Forms, 256> forms_table = make_forms_table();

// The first place of the byte at or after `from`; npos for none, or for no byte (-1).
std::size_t place_of(std::string_view text, std::size_t from, int byte) {
  if (byte < 0) return std::string_view::npos;
  return text.find(static_cast<char>(byte), from);
}

bool rest_matches(std::string_view field, std::string_view rest) {
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (lower(field[i]) != static_cast<unsigned char>(rest[i])) return false;
  }
  return true;
}

// The field's characters: from first_column for `length`, fewer when the line ends first.
std::string_view field_of(std::string_view record_line, int first_column, int length) {
  if (first_column < 1 || length <= 0) return {};
  auto start = static_cast<std::size_t>(first_column - 1);
  if (start >= record_line.size()) return {};
  return record_line.substr(start, static_cast<std::size_t>(length));
}

}  // namespace

// The places of the text's first character are found by the library's scan for a byte, once
// for each byte that lowers to it; the rest of the text is compared only there. A loop that
// lowered and compared every byte took three times as long as `grep -ci`.
bool field_contains(std::string_view record_line, int first_column, int length,
                    std::string_view lower_case_text) {
  std::string_view field = field_of(record_line, first_column, length);
  if (lower_case_text.size() > field.size()) return false;
  if (lower_case_text.empty()) return true;
  const Forms first = forms_table[static_cast<unsigned char>(lower_case_text[0])];
  const std::string_view rest = lower_case_text.substr(1);
  // The places where the text could begin.
  const std::string_view starts = field.substr(0, field.size() - lower_case_text.size() + 1);
  std::size_t small_at = place_of(starts, 0, first.small);
  std::size_t capital_at = place_of(starts, 0, first.capital);
  for (;;) {
    const std::size_t start = std::min(small_at, capital_at);
    if (start == std::string_view::npos) return false;
    if (rest_matches(field.substr(start + 1, rest.size()), rest)) return true;
    if (start == small_at) {
      small_at = place_of(starts, start + 1, first.small);
    } else {
      capital_at = place_of(starts, start + 1, first.capital);
    }
  }
}

std::string lower_case(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(lower(c));
  return lowered;
}

}  // namespace store
