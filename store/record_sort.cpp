// Dropping the marked lines and ordering the slots. The sort is a most-significant-digit radix
// sort of the slot handles: each line's next 8 key characters are cached as one number, so
// that most steps read a small array in order rather than the lines scattered in memory.

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "store/record_lines.h"

namespace store {
namespace {

constexpr std::size_t chunk_size = 8;
// Below this many lines a comparison sort is quicker than a pass over 257 buckets.
constexpr std::size_t small_bucket = 48;
// Splits nested deeper than this (only lines long and much alike get there) go to the comparison
// sort, which needs no stack for each split.
constexpr int deepest_split = 64;
// Bucket 0 holds the lines whose key has ended, bucket 1 + c those with character c next.
constexpr std::size_t bucket_count = 257;

struct SortEntry {
  // The key characters from the current chunk's start, the first in the highest byte and zeros
  // after the key's end: numbers compare as the characters do.
  std::uint64_t chunk;
  std::uint32_t slot;
  std::uint32_t key_length;
};
static_assert(sizeof(SortEntry) == 16);

// Keys::key(slot) gives the first key character of a slot whose key is not empty;
// Keys::prefetch(slot) starts reading the slot's handle into the cache.
template <typename Keys>
class KeySorter {
 public:
  KeySorter(Keys keys, std::vector<SortEntry>& entries)
      : keys_(keys), entries_(entries), scratch_(entries.size()) {}

  void sort() {
    load_chunks(entries_.data(), entries_.data() + entries_.size(), 0);
    sort_range(0, entries_.size(), 0, 0, 0);
  }

 private:
  // The lines lie all over memory: the handles and the characters of lines a little further
  // on are asked for early, so that many are on their way at once.
  void load_chunks(SortEntry* first, SortEntry* last, std::size_t depth) {
    constexpr std::ptrdiff_t ahead = 16;
    SortEntry* entry = first;
    for (; last - entry > 2 * ahead; ++entry) {
      keys_.prefetch(entry[2 * ahead].slot);
      if (entry[ahead].key_length > depth) __builtin_prefetch(keys_.key(entry[ahead].slot) + depth);
      entry->chunk = chunk_at(*entry, depth);
    }
    for (; entry != last; ++entry) entry->chunk = chunk_at(*entry, depth);
  }

  std::uint64_t chunk_at(const SortEntry& entry, std::size_t depth) const {
    if (entry.key_length <= depth) return 0;
    std::size_t left = std::min<std::size_t>(entry.key_length - depth, chunk_size);
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, keys_.key(entry.slot) + depth, left);
    if constexpr (std::endian::native == std::endian::little) chunk = __builtin_bswap64(chunk);
    return chunk;
  }

  // The lines' order, given that they share the characters before `chunk_depth` and their
  // chunks were read from there.
  bool less(const SortEntry& a, const SortEntry& b, std::size_t chunk_depth) const {
    if (a.chunk != b.chunk) return a.chunk < b.chunk;
    std::size_t after = chunk_depth + chunk_size;
    // Equal chunks where one key ends: the rest of the other is zeros, so the shorter is less.
    if (std::min(a.key_length, b.key_length) <= after) return a.key_length < b.key_length;
    std::size_t common = std::min(a.key_length, b.key_length) - after;
    int difference = std::memcmp(keys_.key(a.slot) + after, keys_.key(b.slot) + after, common);
    if (difference != 0) return difference < 0;
    return a.key_length < b.key_length;
  }

  // Orders entries begin .. begin + count - 1, which share their first `depth` key characters
  // and whose chunks were read at chunk_depth.
  void sort_range(std::size_t begin, std::size_t count, std::size_t depth, std::size_t chunk_depth,
                  int level) {
    SortEntry* first = entries_.data() + begin;
    SortEntry* last = first + count;
    while (true) {
      if (count < small_bucket || level > deepest_split) {
        std::sort(first, last, [this, chunk_depth](const SortEntry& a, const SortEntry& b) {
          return less(a, b, chunk_depth);
        });
        return;
      }
      depth = first_decisive_depth(first, last, depth, chunk_depth);
      if (depth < chunk_depth + chunk_size) break;
      chunk_depth = depth;
      load_chunks(first, last, depth);
    }
    std::array<std::uint32_t, bucket_count + 1> starts =
        distribute(first, last, begin, depth, chunk_depth);
    if (starts[1] - starts[0] == count) return;  // every key ended here: all equal
    for (std::size_t bucket = 1; bucket < bucket_count; ++bucket) {
      std::size_t size = starts[bucket + 1] - starts[bucket];
      if (size < 2) continue;
      std::size_t next_chunk = chunk_depth;
      if (depth + 1 == chunk_depth + chunk_size) {
        next_chunk = depth + 1;
        SortEntry* from = entries_.data() + begin + starts[bucket];
        load_chunks(from, from + size, next_chunk);
      }
      sort_range(begin + starts[bucket], size, depth + 1, next_chunk, level + 1);
    }
  }

  // The first depth, from `depth` up to the chunk's end, at which the lines differ or one
  // ends: the characters before it are the same in all and need no pass of their own.
  static std::size_t first_decisive_depth(const SortEntry* first, const SortEntry* last,
                                          std::size_t depth, std::size_t chunk_depth) {
    std::uint64_t differing = 0;
    std::uint32_t shortest = first->key_length;
    for (const SortEntry* entry = first; entry != last; ++entry) {
      differing |= entry->chunk ^ first->chunk;
      shortest = std::min(shortest, entry->key_length);
    }
    std::size_t same = static_cast<std::size_t>(std::countl_zero(differing)) / 8;
    std::size_t decisive = std::min<std::size_t>(chunk_depth + same, shortest);
    return std::max(depth, decisive);
  }

  // Moves the entries into buckets by their character at `depth`, keeping their order within
  // a bucket; returns where each bucket starts, relative to begin, and the end.
  std::array<std::uint32_t, bucket_count + 1> distribute(SortEntry* first, SortEntry* last,
                                                         std::size_t begin, std::size_t depth,
                                                         std::size_t chunk_depth) {
    int shift = static_cast<int>(56 - 8 * (depth - chunk_depth));
    auto bucket_of = [depth, shift](const SortEntry& entry) -> std::size_t {
      if (entry.key_length <= depth) return 0;
      return 1 + ((entry.chunk >> shift) & 0xFF);
    };
    std::array<std::uint32_t, bucket_count + 1> starts{};
    for (const SortEntry* entry = first; entry != last; ++entry) ++starts[bucket_of(*entry) + 1];
    for (std::size_t bucket = 1; bucket <= bucket_count; ++bucket) {
      starts[bucket] += starts[bucket - 1];
    }
    std::array<std::uint32_t, bucket_count> next{};
    std::copy(starts.begin(), starts.end() - 1, next.begin());
    SortEntry* out = scratch_.data() + begin;
    for (const SortEntry* entry = first; entry != last; ++entry) {
      out[next[bucket_of(*entry)]++] = *entry;
    }
    std::copy(out, out + (last - first), first);
    return starts;
  }

  Keys keys_;
  std::vector<SortEntry>& entries_;
  std::vector<SortEntry> scratch_;
};

}  // namespace

const char* RecordLines::characters(const Span& span) const {
  return blocks_[span.block].characters.get() + span.position;
}

std::size_t RecordLines::drop_marked(std::size_t count, char mark) {
  // Slots never written are empty lines, kept like any other.
  if (count > spans_.size()) spans_.resize(count);
  std::size_t kept = 0;
  for (std::size_t slot = 0; slot < count; ++slot) {
    const Span& span = spans_[slot];
    if (span.length != 0 && characters(span)[0] == mark) continue;
    // A swap rather than a copy: two slots sharing characters would both change when one is
    // written in place.
    if (kept != slot) std::swap(spans_[kept], spans_[slot]);
    ++kept;
  }
  return kept;
}

void RecordLines::sort(std::size_t count, std::size_t key_offset, SortOrder order) {
  if (count < 2) return;
  if (count > spans_.size()) spans_.resize(count);
  std::vector<SortEntry> entries(count);
  for (std::size_t slot = 0; slot < count; ++slot) {
    std::uint32_t length = spans_[slot].length;
    entries[slot] = {0, static_cast<std::uint32_t>(slot),
                     length > key_offset ? static_cast<std::uint32_t>(length - key_offset) : 0};
  }
  struct Keys {
    const RecordLines& lines;
    std::size_t key_offset;
    const char* key(std::uint32_t slot) const {
      return lines.characters(lines.spans_[slot]) + key_offset;
    }
    void prefetch(std::uint32_t slot) const { __builtin_prefetch(&lines.spans_[slot]); }
  };
  KeySorter<Keys>(Keys{*this, key_offset}, entries).sort();
  if (order == SortOrder::descending) std::reverse(entries.begin(), entries.end());

  // Gathered into a list of their own and copied back, the handles are read independently of
  // each other rather than one after the other along the cycles of the permutation.
  std::vector<Span> ordered(count);
  for (std::size_t slot = 0; slot < count; ++slot) ordered[slot] = spans_[entries[slot].slot];
  std::copy(ordered.begin(), ordered.end(), spans_.begin());
}

}  // namespace store
