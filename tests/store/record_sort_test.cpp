// Dropping the deleted records and ordering the slots: the order rules, the radix sort against
// a plain comparison sort, and the memory the sort may take.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "store/record_store.h"

// Every allocation of this test counted, so that the sort's scratch memory can be seen.
namespace {
// The sum of the sizes asked for by blocks now live, raised in counted_allocation and lowered in
// operator delete. Both counters are atomic because a sort may allocate from several threads at
// once.
std::atomic<std::size_t> bytes_in_use{0};
// The highest value bytes_in_use has reached. It only climbs by itself, so a test that wants the
// peak of one call must set it back first.
std::atomic<std::size_t> most_bytes_in_use{0};
}  // namespace

namespace {
void* counted_allocation(std::size_t size) noexcept {
  // The size is kept in front of the block for operator delete to read. The header is as wide as
  // max_align_t, not size_t, so that the pointer handed out keeps malloc's alignment: where that
  // is 16 bytes, a request for 100 takes 116 and returns the address 16 bytes in.
  auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
  if (block == nullptr) return nullptr;
  *block = size;
  // The atomic += gives back the new total itself; a separate read afterwards could already
  // include another thread's change.
  std::size_t now = bytes_in_use += size;
  std::size_t most = most_bytes_in_use;
  // A failed exchange reloads most, so the loop ends either when this total is stored or when
  // another thread has recorded one at least as high.
  while (now > most && !most_bytes_in_use.compare_exchange_weak(most, now)) {
  }
  return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}
}  // namespace

// The plain form must throw where counted_allocation returns null; the nothrow forms pass the null
// on.
void* operator new(std::size_t size) {
  void* pointer = counted_allocation(size);
  if (pointer == nullptr) throw std::bad_alloc();
  return pointer;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted_allocation(size);
}
void operator delete(void* pointer) noexcept {
  // Null has no header, so it must leave before the pointer is moved back.
  if (pointer == nullptr) return;
  auto* block =
      reinterpret_cast<std::size_t*>(static_cast<char*>(pointer) - sizeof(std::max_align_t));
  // The size has to be read before free, since the header goes with the block.
  bytes_in_use -= *block;
  std::free(block);
}
// The size handed in is ignored in favour of the one in the header, so what is subtracted is
// exactly what was added.
void operator delete(void* pointer, std::size_t) noexcept {
  operator delete(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
  operator delete(pointer);
}
// Arrays get the same header as single objects, which lets each form of delete end in the one that
// steps back over it.
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted_allocation(size);
}
void operator delete[](void* pointer) noexcept {
  operator delete(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
  operator delete(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
  operator delete(pointer);
}

namespace {

using store::SortOrder;
using Lines = std::vector<std::string>;

store::RecordLines slots_of(const Lines& lines) {
  store::RecordLines slots;
  for (std::size_t slot = 0; slot < lines.size(); ++slot) slots.assign(slot, lines[slot]);
  return slots;
}

// The count comes from the caller rather than from slots.size(), because after drop_marked only
// the first slots hold kept lines. The lines are copied into strings that outlive the slots.
Lines lines_of(const store::RecordLines& slots, std::size_t count) {
  Lines lines;
  for (std::size_t slot = 0; slot < count; ++slot) lines.emplace_back(slots.line(slot));
  return lines;
}

// Sorts a copy held in its own slots, so the caller can still compare with the lines as they were.
Lines sorted(const Lines& lines, std::size_t key_offset, SortOrder order) {
  store::RecordLines slots = slots_of(lines);
  slots.sort(lines.size(), key_offset, order);
  return lines_of(slots, lines.size());
}

std::string record(std::string_view recipe, std::string_view category, std::string_view source,
                   std::string_view page) {
  std::string line(store::record_length, ' ');
  store::write_field(line, store::recipe_field.first_column, recipe);
  store::write_field(line, store::category_field.first_column, category);
  store::write_field(line, store::source_field.first_column, source);
  store::write_field(line, store::page_field.first_column, page);
  return line;
}

// The key of a line as the sort sees it: its characters from the offset.
std::string_view key_text(std::string_view line, std::size_t key_offset) {
  // Clamped because substr throws for a start past the end: "short" with offset 29 starts at 5 and
  // gives an empty key.
  return line.substr(std::min(line.size(), key_offset));
}

// The order of char strings is by unsigned byte, as memcmp gives it.
bool key_less(std::string_view a, std::string_view b, std::size_t key_offset) {
  return key_text(a, key_offset) < key_text(b, key_offset);
}

// The lines of a case need keys that all differ: the same list is expected backwards for
// descending, and equal keys have no fixed order. Columns count from one and offsets from zero, so
// offset 29 is column 30, the Category.
struct OrderCase {
  const char* rule;
  Lines lines;  // in the order ascending gives
  std::size_t key_offset;
};

TEST(RecordSort, OrdersByUnsignedCharactersFromTheKeyOffset) {
  const OrderCase cases[] = {
      {"capitals before small letters",
       {record("Zucchini", "", "", ""), record("apple", "", "", "")},
       0},
      {"a blank before every letter",
       {record("Pie", "Dessert", "Cook", "  3"), record("Pie crust", "Baking", "Bake", "  1")},
       0},
      {"a line that ends first is the smaller", {"ab", std::string("ab\0", 3), "ab ", "abc"}, 0},
      {"bytes above 127 after the others", {"abz", "ab\x80", "ab\xe9", "ab\xfb"}, 0},
      {"nothing before the offset counts",
       {record("Zucchini", "Baking", "", ""), record("Apple", "Soup", "", "")},
       29},
      {"equal fields go on to the next",
       {record("Pie", "Dessert", "Ann's book", "  7"),
        record("Pie", "Dessert", "Ann's book", " 12"),
        record("Pie", "Dessert", "Bob's book", "  1")},
       0},
      {"a line shorter than the offset has an empty key",
       {"short", record("Any", "Soup", "", "")},
       29},
  };
  for (const OrderCase& test : cases) {
    // Each direction is fed the opposite of its result, so a sort that moves nothing fails.
    Lines reversed(test.lines.rbegin(), test.lines.rend());
    EXPECT_EQ(sorted(reversed, test.key_offset, SortOrder::ascending), test.lines) << test.rule;
    EXPECT_EQ(sorted(test.lines, test.key_offset, SortOrder::descending), reversed) << test.rule;
    // Many of each go through the radix passes rather than the comparison sort of small sets.
    Lines many;
    Lines many_sorted;
    // Thirty copies turn a case of two lines into 60. The copies are identical, so their order
    // among themselves cannot show.
    for (const std::string& line : reversed) many.insert(many.end(), 30, line);
    for (const std::string& line : test.lines) many_sorted.insert(many_sorted.end(), 30, line);
    EXPECT_EQ(sorted(many, test.key_offset, SortOrder::ascending), many_sorted) << test.rule;
  }
}

// Lines drawn from few characters, so that long runs of them share long beginnings, with
// bytes 0, 251 and above 127 and all lengths up to 80.
Lines random_lines(std::mt19937& random, std::size_t count) {
  static const char alphabet[] = {'a', 'b', ' ', '\0', '\x7f', '\x80', '\xfb', '\xff'};
  // The inner draw picks the last index allowed, 1 to 7: at 1 the lines use just 'a' and 'b', at 7
  // all eight characters.
  std::uniform_int_distribution<int> letters(0, std::uniform_int_distribution<int>(1, 7)(random));
  std::uniform_int_distribution<std::size_t> length(0, 80);
  std::uniform_int_distribution<std::size_t> shared_length(0, 70);
  std::string shared(shared_length(random), 'x');
  Lines lines(count);
  for (std::string& line : lines) {
    // Each line starts with its own cut of the shared run, then is filled up to a second drawn
    // length if still shorter. With a run of 50, a cut at 40 and a length of 20 the line stays at
    // 40; with a length of 70 it gains 30 characters.
    line = shared.substr(0, std::min(shared.size(), length(random)));
    std::size_t size = length(random);
    while (line.size() < size) line += alphabet[letters(random)];
  }
  return lines;
}

// Sorts the lines both ways and checks each against a plain comparison sort.
void expect_as_a_comparison_sort(Lines lines, std::size_t key_offset, SortOrder order,
                                 const std::string& where) {
  Lines expected = lines;
  // Descending swaps the arguments instead of negating the result, which would call equal keys
  // less than each other and break the strict order std::stable_sort requires.
  std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
    return order == SortOrder::ascending ? key_less(a, b, key_offset) : key_less(b, a, key_offset);
  });
  Lines got = sorted(lines, key_offset, order);
  ASSERT_EQ(got.size(), expected.size()) << where;
  for (std::size_t slot = 0; slot < got.size(); ++slot) {
    // Only the keys are compared, as lines that differ just before the offset may come in either
    // order.
    ASSERT_EQ(key_text(got[slot], key_offset), key_text(expected[slot], key_offset))
        << where << ", slot " << slot;
  }
  // Equal keys may come in any order, but no line may be lost or doubled.
  std::sort(got.begin(), got.end());
  // Sorted as whole lines, both sides must hold the same lines the same number of times. This
  // catches a line replaced by another with an equal key, which the slot check lets through.
  std::sort(lines.begin(), lines.end());
  ASSERT_EQ(got, lines) << where;
}

TEST(RecordSort, AgreesWithAComparisonSortOnRandomLines) {
  // A fixed seed makes a failing round come back on the next run.
  std::mt19937 random(20260101);
  const std::size_t sizes[] = {2, 3, 47, 48, 49, 200, 1000, 5000};
  for (int round = 0; round < 60; ++round) {
    // The sizes are taken in turn: round 11 uses index 3, which is 48 lines.
    std::size_t count = sizes[static_cast<std::size_t>(round) % std::size(sizes)];
    std::size_t key_offset = std::uniform_int_distribution<std::size_t>(0, 50)(random);
    SortOrder order = round % 2 == 0 ? SortOrder::ascending : SortOrder::descending;
    expect_as_a_comparison_sort(random_lines(random, count), key_offset, order,
                                "round " + std::to_string(round) + ", " + std::to_string(count) +
                                    " lines, offset " + std::to_string(key_offset));
  }
}

// Enough lines that the sort shares its buckets among threads.
TEST(RecordSort, AgreesWithAComparisonSortOnManyLines) {
  std::mt19937 random(99);
  expect_as_a_comparison_sort(random_lines(random, 140'000), 3, SortOrder::descending,
                              "140000 lines");
}

TEST(RecordSort, ManyLinesAlikeToTheirLastCharacter) {
  Lines lines;
  for (int length = 300; length >= 0; --length) lines.push_back(std::string(length, 'x'));
  for (int number = 999; number >= 0; --number) {
    // 7919 shares no factor with 1000, so the remainders take each value from 0 to 999 once, in
    // scattered order; number 999 gives 81. Adding 1000 keeps four digits, so text order is number
    // order.
    lines.push_back(std::string(200, 'y') + std::to_string(number * 7919 % 1000 + 1000));
  }
  Lines got = sorted(lines, 0, SortOrder::ascending);
  EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
  EXPECT_EQ(got.front(), "");
  // The 301 lines of x sort by length, so slot 300 holds the longest, just before the lines of y.
  EXPECT_EQ(got[300], std::string(300, 'x'));
  EXPECT_EQ(got.back(), std::string(200, 'y') + "1999");
}

TEST(RecordSort, ScratchMemoryIsAtMost32BytesALineAndGivenBack) {
  constexpr std::size_t count = 100'000;
  std::mt19937 random(7);
  store::RecordLines slots;
  slots.reserve(count, count * store::record_length);
  for (std::size_t slot = 0; slot < count; ++slot) {
    // From offset 29 on these lines are all alike, so no character of the key tells two of them
    // apart.
    slots.assign(slot, record("Recipe " + std::to_string(random()), "Soup", "Book", "  1"));
  }
  std::size_t before = bytes_in_use;
  // Filling the slots may have peaked higher than what is held now; without this reset that peak
  // would be charged to the sort.
  most_bytes_in_use = before;
  slots.sort(count, 29, SortOrder::ascending);
  // The 65536 bytes are a fixed allowance on top of the share per line: 3,265,536 bytes in all.
  EXPECT_LE(most_bytes_in_use - before, 32 * count + 65536);
  EXPECT_EQ(bytes_in_use, before);
  for (std::size_t slot = 1; slot < count; ++slot) {
    ASSERT_LE(key_text(slots.line(slot - 1), 29), key_text(slots.line(slot), 29)) << slot;
  }
}

TEST(RecordSort, DroppingKeepsTheOrderOfTheUnmarked) {
  const std::string mark(1, store::deleted_mark);
  struct DropCase {
    Lines lines;
    Lines kept;
  };
  // Only a mark in first place drops a line: a mark alone goes, while "x" followed by the mark
  // stays.
  const DropCase cases[] = {
      {{"a", mark + "b", "c", mark + "d", "e"}, {"a", "c", "e"}},
      {{mark + "only"}, {}},
      {{mark + "a", mark + "b", mark}, {}},
      {{"", "x" + mark, mark + "y"}, {"", "x" + mark}},
  };
  for (const DropCase& test : cases) {
    store::RecordLines slots = slots_of(test.lines);
    std::size_t kept = slots.drop_marked(test.lines.size(), store::deleted_mark);
    EXPECT_EQ(lines_of(slots, kept), test.kept) << ::testing::PrintToString(test.lines);
  }
}

// A record typed in after a Sort goes into the first slot past the count, in place over the
// characters left there: they must not be those of a record still held.
TEST(RecordSort, TheSlotsPastTheKeptOnesShareNoCharactersWithThem) {
  const std::string mark(1, store::deleted_mark);
  // Dropping the first line moves the other two down to slots 0 and 1. If slot 2 still pointed at
  // the characters of "also", writing "new!", which is just as long, would change a kept record
  // too.
  store::RecordLines slots = slots_of({mark + "gone", "kept", "also"});
  std::size_t kept = slots.drop_marked(3, store::deleted_mark);
  slots.sort(kept, 0, SortOrder::ascending);
  slots.assign(kept, "new!");
  EXPECT_EQ(lines_of(slots, 3), (Lines{"also", "kept", "new!"}));
}

TEST(RecordStore, DroppingDeletedRecordsSetsTheCount) {
  store::create_store(10 * 75);
  const std::string mark(1, store::deleted_mark);
  Lines lines = {mark + "a", "b", mark + "c"};
  for (std::size_t slot = 0; slot < lines.size(); ++slot) {
    store::set_record_line(static_cast<std::int32_t>(slot), lines[slot]);
  }
  // drop_deleted_records takes no arguments and works on the shared store, so the lines and the
  // count must both be in place before the call.
  store::records.record_count = 3;
  store::drop_deleted_records();
  EXPECT_EQ(store::records.record_count, 1);
  EXPECT_EQ(store::record_line(0), "b");
}

}  // namespace
