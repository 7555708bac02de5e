#include "store/record_match.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Where a text could begin: its first two characters there in any form. A byte b is taken for
// a character where b | fold == value, fold being the bits in which its two forms differ: for
// the letters A-Z one bit, so that exactly both forms are taken; for the accented capitals a
// few, so that a few other bytes are taken too, to be turned down by the rule itself.
struct TextStart {
  unsigned char first_fold = 0;
  unsigned char first_value = 0;
  // Any byte, for a text of one character.
  unsigned char second_fold = 0xff;
  unsigned char second_value = 0xff;
  bool alone = true;
};

TextStart start_of(std::string_view lower_case_text) {
  auto fold_of = [](char c) {
    const Forms forms = forms_table[static_cast<unsigned char>(c)];
    const auto small = static_cast<unsigned char>(forms.small);
    const auto fold = static_cast<unsigned char>(forms.capital < 0 ? 0 : small ^ forms.capital);
    return std::pair{fold, static_cast<unsigned char>(small | fold)};
  };
  TextStart start;
  std::tie(start.first_fold, start.first_value) = fold_of(lower_case_text[0]);
  start.alone = lower_case_text.size() == 1;
  if (!start.alone) std::tie(start.second_fold, start.second_value) = fold_of(lower_case_text[1]);
  return start;
}

bool starts_at(const unsigned char* at, const TextStart& start) {
  const bool first = (at[0] | start.first_fold) == start.first_value;
  return first && (start.alone || (at[1] | start.second_fold) == start.second_value);
}

#if defined(__SSE2__)
// The places among 16 where a text could begin, as bytes of all ones; reads at[0] .. at[16].
class StartScan {
 public:
  explicit StartScan(const TextStart& start)
      : first_fold_(_mm_set1_epi8(static_cast<char>(start.first_fold))),
        first_value_(_mm_set1_epi8(static_cast<char>(start.first_value))),
        second_fold_(_mm_set1_epi8(static_cast<char>(start.second_fold))),
        second_value_(_mm_set1_epi8(static_cast<char>(start.second_value))) {}

  __m128i starts(const char* at) const {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    return _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(here, first_fold_), first_value_),
                         _mm_cmpeq_epi8(_mm_or_si128(next, second_fold_), second_value_));
  }

 private:
  __m128i first_fold_;
  __m128i first_value_;
  __m128i second_fold_;
  __m128i second_value_;
};

std::uint64_t bits_of(__m128i bytes) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
}
#endif

// The first place from `from` where the text could begin in `characters`, so that all its
// first two characters lie there; the size when none. 64 places a step are looked at at once.
std::size_t next_start(std::string_view characters, std::size_t from, const TextStart& start) {
  const std::size_t size = characters.size();
  const std::size_t last_start_end = start.alone ? size : std::max<std::size_t>(size, 1) - 1;
  std::size_t at = from;
#if defined(__SSE2__)
  const StartScan scan(start);
  const char* text = characters.data();
  // Each step reads 65 bytes.
  for (; at + 65 <= size; at += 64) {
    const __m128i a = scan.starts(text + at);
    const __m128i b = scan.starts(text + at + 16);
    const __m128i c = scan.starts(text + at + 32);
    const __m128i d = scan.starts(text + at + 48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) continue;
    const std::uint64_t places =
        bits_of(a) | bits_of(b) << 16 | bits_of(c) << 32 | bits_of(d) << 48;
    return at + static_cast<std::size_t>(__builtin_ctzll(places));
  }
#endif
  const auto* bytes = reinterpret_cast<const unsigned char*>(characters.data());
  for (; at < last_start_end; ++at) {
    if (starts_at(bytes + at, start)) return at;
  }
  return size;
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

constexpr std::size_t least_scanned_run = 4;

FieldSearch::FieldSearch(int first_column, int length, std::string lower_case_text)
    : first_column_(first_column), length_(length), text_(std::move(lower_case_text)) {}

bool FieldSearch::holds_text(const RecordLines& lines, std::size_t slot) const {
  return field_contains(lines.line(slot), first_column_, length_, text_);
}

std::size_t FieldSearch::next_match(const RecordLines& lines, std::size_t slot, std::size_t end) {
  const TextStart start = start_of(text_);
  while (slot < end) {
    if (slot < run_start_ || slot >= run_.end_slot) {
      run_ = lines.run_from(slot, end);
      run_start_ = slot;
    }
    // Too few for a scan of their own to pay: the lines taken out of their order by a Sort.
    if (run_.end_slot - slot < least_scanned_run) {
      for (; slot < run_.end_slot; ++slot) {
        if (holds_text(lines, slot)) return std::min(slot, end);
      }
      continue;
    }
    const std::string_view characters = run_.characters;
    std::size_t place = lines.first_place(run_, slot);
    while ((place = next_start(characters, place, start)) < characters.size()) {
      slot = lines.slot_at(run_, slot, place);
      if (holds_text(lines, slot)) return std::min(slot, end);
      if (++slot >= run_.end_slot) break;
      place = lines.first_place(run_, slot);
    }
    slot = run_.end_slot;
  }
  return end;
}

std::string lower_case(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(lower(c));
  return lowered;
}

}  // namespace store
