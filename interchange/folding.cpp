/*
 * Reduces code page 437 text to a plain form in which spellings differing by case, accents or
 * spacing compare equal, and builds from it the key that marks two records as likely the same
 * recipe. A byte table, made on first use, drives folded_letters; folded runs on its result and
 * tidies the blanks; likely_same_key joins two folded fields.
 */
#include "interchange/folding.h"

#include <array>
#include <cstddef>

#include "store/record_store.h"

namespace interchange {
namespace {

// The folded form of each byte: the byte itself unless it is a letter to fold.
struct FoldTable {
  // Up to two characters for each byte; the matching entry in lengths says how many of them count.
  std::array<std::array<char, 2>, 256> forms{};
  std::array<unsigned char, 256> lengths{};
};

// Every byte first maps to itself, so digits, signs and small letters pass unchanged unless a
// later step overwrites them.
FoldTable make_fold_table() {
  FoldTable table;
  for (std::size_t byte = 0; byte < 256; ++byte) {
    table.forms[byte] = {static_cast<char>(byte), 0};
    table.lengths[byte] = 1;
  }
  for (char capital = 'A'; capital <= 'Z'; ++capital) {
    table.forms[static_cast<unsigned char>(capital)][0] = static_cast<char>(capital + 32);
  }
  struct Letter {
    unsigned char byte;
    const char* plain;
  };
  // The letters of code page 437 made on a Latin letter, by their bytes.
  constexpr std::array<Letter, 35> letters = {{
      {0x80, "c"}, {0x81, "u"}, {0x82, "e"}, {0x83, "a"},  {0x84, "a"},  {0x85, "a"},  {0x86, "a"},
      {0x87, "c"}, {0x88, "e"}, {0x89, "e"}, {0x8A, "e"},  {0x8B, "i"},  {0x8C, "i"},  {0x8D, "i"},
      {0x8E, "a"}, {0x8F, "a"}, {0x90, "e"}, {0x91, "ae"}, {0x92, "ae"}, {0x93, "o"},  {0x94, "o"},
      {0x95, "o"}, {0x96, "u"}, {0x97, "u"}, {0x98, "y"},  {0x99, "o"},  {0x9A, "u"},  {0xA0, "a"},
      {0xA1, "i"}, {0xA2, "o"}, {0xA3, "u"}, {0xA4, "n"},  {0xA5, "n"},  {0xE1, "ss"}, {0x9F, "f"},
  }};
  for (const Letter& letter : letters) {
    std::string_view plain = letter.plain;
    // 0x91 becomes 'a', 'e' with length 2, and 0x81 becomes 'u' with length 1. Forms has room for
    // no more than two characters.
    table.forms[letter.byte] = {plain[0], plain.size() > 1 ? plain[1] : '\0'};
    table.lengths[letter.byte] = static_cast<unsigned char>(plain.size());
  }
  return table;
}

const FoldTable& fold_table() {
  static const FoldTable table = make_fold_table();
  return table;
}

}  // namespace

std::string folded_letters(std::string_view cp437) {
  const FoldTable& table = fold_table();
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    // Where char is signed, bytes from 0x80 up are negative and would index outside the table
    // without this cast.
    auto byte = static_cast<unsigned char>(c);
    out.append(table.forms[byte].data(), table.lengths[byte]);
  }
  return out;
}

std::string folded(std::string_view cp437) {
  std::string letters = folded_letters(cp437);
  std::string out;
  out.reserve(letters.size());
  bool blank_pending = false;
  for (char c : letters) {
    if (c == ' ') {
      // A blank is only noted here and written before the next other character, so leading and
      // trailing blanks vanish and runs shrink to one: "  Pea   Soup " gives "pea soup".
      blank_pending = !out.empty();
      continue;
    }
    if (blank_pending) out.push_back(' ');
    blank_pending = false;
    out.push_back(c);
  }
  return out;
}

// An empty key means the record matches nothing: it is deleted or has a blank recipe field. A
// blank source still gives a key, such as "pea soup\n".
std::string likely_same_key(std::string_view line) {
  if (!line.empty() && line[0] == store::deleted_mark) return "";
  std::string key = folded(store::field_text(line, store::recipe_field));
  if (key.empty()) return "";
  // A separator no folded field holds, so that the recipe cannot run on into the source.
  key.push_back('\n');
  key += folded(store::field_text(line, store::source_field));
  return key;
}

}  // namespace interchange
