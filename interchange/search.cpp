/*
 * Selects the index records that hold a set of text pieces. The constructor lowers or folds the
 * pieces and, under Find's rule, prepares a scan for the first two characters of the longest one.
 * add_matches lets next_candidate jump to the next place where that piece could start, takes the
 * line around it and leaves the full test to matches. The scan may stop at places that do not
 * match, but it passes over none that could. With folding, or without pieces, the records are
 * tested one after another.
 */
#include "interchange/search.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>

#include "interchange/folding.h"
#include "interchange/index_lines.h"
#include "store/record_match.h"
#include "store/record_store.h"

namespace interchange {
namespace {

// The capital that Find's rule lowers to each byte; the byte itself where there is none.
std::array<char, 256> make_capitals() {
  std::array<char, 256> capitals{};
  for (int byte = 0; byte < 256; ++byte)
    capitals[static_cast<std::size_t>(byte)] = static_cast<char>(byte);
  // Turns lower_case round: 'A' is lowered to 'a', so capitals['a'] becomes 'A', while 'a' is
  // lowered to itself and changes nothing.
  for (int byte = 0; byte < 256; ++byte) {
    std::string lowered = store::lower_case(std::string(1, static_cast<char>(byte)));
    auto small = static_cast<unsigned char>(lowered[0]);
    if (small != byte) capitals[small] = static_cast<char>(byte);
  }
  return capitals;
}

// Builds the table once, at the first call. The cast matters because a CP437 byte above 127 can be
// a negative char, which would index outside the table.
char capital_of(char small) {
  static const std::array<char, 256> capitals = make_capitals();
  return capitals[static_cast<unsigned char>(small)];
}

constexpr std::array<store::Field, 3> text_fields = {store::recipe_field, store::category_field,
                                                     store::source_field};

// SearchField::all would fall to the recipe here, so callers deal with it first.
store::Field field_of(SearchField field) {
  switch (field) {
    case SearchField::category:
      return store::category_field;
    case SearchField::source:
      return store::source_field;
    default:
      return store::recipe_field;
  }
}

// Reads at[1] only if at[0] fits and the piece has a second character, so a one-character piece
// can be tested on the last byte of a text.
bool is_candidate(const char* at, const char (&first)[2], const char (&second)[2],
                  bool one_character) {
  bool starts = at[0] == first[0] || at[0] == first[1];
  return starts && (one_character || at[1] == second[0] || at[1] == second[1]);
}

#if defined(__SSE2__)
// The candidates among 16 bytes, bit i for byte i; the byte after them is read as well.
std::uint32_t candidate_mask(const char* at, __m128i first0, __m128i first1, __m128i second0,
                             __m128i second1, bool one_character) {
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  __m128i starts = _mm_or_si128(_mm_cmpeq_epi8(bytes, first0), _mm_cmpeq_epi8(bytes, first1));
  if (!one_character) {
    // Loading from one byte further lines up each byte with its successor, so the AND leaves bit i
    // set where byte i and byte i + 1 both fit.
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    starts = _mm_and_si128(
        starts, _mm_or_si128(_mm_cmpeq_epi8(next, second0), _mm_cmpeq_epi8(next, second1)));
  }
  return static_cast<std::uint32_t>(_mm_movemask_epi8(starts));
}
#endif

}  // namespace

RecordSearch::RecordSearch(SearchField field, Folding folding,
                           const std::vector<std::string>& pieces)
    : field_(field), folding_(folding) {
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;
    pieces_.push_back(folding == Folding::letters ? folded_letters(piece)
                                                  : store::lower_case(piece));
  }
  if (folding_ != Folding::find_rule || pieces_.empty()) return;
  // A matching record must hold all the pieces, so scanning for one of them loses none. "Tarte"
  // gives 't' and 'T' in first_, 'a' and 'A' in second_.
  const std::string& longest = *std::max_element(
      pieces_.begin(), pieces_.end(),
      [](const std::string& one, const std::string& other) { return one.size() < other.size(); });
  scanned_ = true;
  one_character_ = longest.size() == 1;
  first_[0] = longest[0];
  first_[1] = capital_of(longest[0]);
  second_[0] = one_character_ ? longest[0] : longest[1];
  second_[1] = capital_of(second_[0]);
}

bool RecordSearch::matches(std::string_view record) const {
  for (const std::string& piece : pieces_) {
    bool found = folding_ == Folding::letters ? holds_folded(record, piece) : holds(record, piece);
    if (!found) return false;
  }
  return true;
}

bool RecordSearch::holds(std::string_view record, const std::string& piece) const {
  auto in = [&](store::Field column) {
    return store::field_contains(record, column.first_column, column.width, piece);
  };
  if (field_ != SearchField::all) return in(field_of(field_));
  return std::any_of(text_fields.begin(), text_fields.end(), in);
}

bool RecordSearch::holds_folded(std::string_view record, const std::string& piece) const {
  auto in = [&](store::Field column) {
    return folded_letters(store::field_text(record, column)).find(piece) != std::string::npos;
  };
  if (field_ != SearchField::all) return in(field_of(field_));
  return std::any_of(text_fields.begin(), text_fields.end(), in);
}

std::size_t RecordSearch::next_candidate(std::string_view text, std::size_t from) const {
  const char* bytes = text.data();
  const std::size_t size = text.size();
  std::size_t at = from;
#if defined(__SSE2__)
  const __m128i first0 = _mm_set1_epi8(first_[0]);
  const __m128i first1 = _mm_set1_epi8(first_[1]);
  const __m128i second0 = _mm_set1_epi8(second_[0]);
  const __m128i second1 = _mm_set1_epi8(second_[1]);
  auto mask = [&](std::size_t place) {
    return candidate_mask(bytes + place, first0, first1, second0, second1, one_character_);
  };
  // 64 bytes a step, while the byte after them can be read.
  for (; at + 65 <= size; at += 64) {
    std::uint64_t found = std::uint64_t{mask(at)} | std::uint64_t{mask(at + 16)} << 16 |
                          std::uint64_t{mask(at + 32)} << 32 | std::uint64_t{mask(at + 48)} << 48;
    // The lowest set bit is the earliest candidate: bit 35 is byte 3 of the third block, so at +
    // 35. Zero is ruled out first because __builtin_ctzll is undefined for it.
    if (found != 0) return at + static_cast<std::size_t>(__builtin_ctzll(found));
  }
#endif
  // Takes the bytes the wide steps left, at most 64 of them, and stops one short of the end
  // because is_candidate may read the byte after.
  for (; at + 1 < size; ++at) {
    if (is_candidate(bytes + at, first_, second_, one_character_)) return at;
  }
  // A longer piece cannot start on the last byte; a single character can.
  if (at < size && one_character_ && is_candidate(bytes + at, first_, second_, true)) return at;
  return std::string_view::npos;
}

void RecordSearch::add_matches(std::string_view lines, std::vector<std::string_view>& found) const {
  auto take = [&](std::string_view record) {
    if (matches(record)) found.push_back(record);
  };
  if (!scanned_) {
    each_record(lines, take);
    return;
  }
  std::size_t from = 0;
  while (from < lines.size()) {
    std::size_t at = next_candidate(lines, from);
    if (at == std::string_view::npos) return;
    std::size_t line_end = lines.find('\n', at);
    if (line_end == std::string_view::npos) return;
    std::size_t before = lines.rfind('\n', at);
    // The line starts after the last LF before the candidate, or at from if that LF lies in the
    // part already done.
    std::size_t start = before == std::string_view::npos || before < from ? from : before + 1;
    each_piece(line_text(lines, start, line_end), take);
    // Goes on behind the whole line, so a line with several candidates is tested once and found
    // keeps the order of the text.
    from = line_end + 1;
  }
}

}  // namespace interchange
