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

// The field's characters: from first_column for `length`, fewer when the line ends first.
std::string_view field_of(std::string_view record_line, int first_column, int length) {
  if (first_column < 1 || length <= 0) return {};
  auto start = static_cast<std::size_t>(first_column - 1);
  if (start >= record_line.size()) return {};
  return record_line.substr(start, static_cast<std::size_t>(length));
}

}  // namespace

bool field_contains(std::string_view record_line, int first_column, int length,
                    std::string_view lower_case_text) {
  std::string_view field = field_of(record_line, first_column, length);
  if (lower_case_text.size() > field.size()) return false;
  std::size_t last_start = field.size() - lower_case_text.size();
  for (std::size_t start = 0; start <= last_start; ++start) {
    std::size_t i = 0;
    while (i < lower_case_text.size() &&
           lower(field[start + i]) == static_cast<unsigned char>(lower_case_text[i])) {
      ++i;
    }
    if (i == lower_case_text.size()) return true;
  }
  return false;
}

}  // namespace store
