// Dropping the marked lines and ordering the slots. The sort is a most-significant-digit radix
// sort of the slot handles: each line's next 8 key characters are cached as one number, so
// that most steps read a small array in order rather than the lines scattered in memory.
// Many lines are sorted by several threads, each on buckets of its own; they all end before the
// sort returns, and the order they make does not depend on which thread sorted what.

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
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

// Buckets of at least this many lines are sorted by whichever thread is free.
constexpr std::size_t shared_bucket = 16384;
constexpr std::size_t most_threads = 16;

struct SortEntry {
  // The key characters from the current chunk's start, the first in the highest byte and zeros
  // after the key's end: numbers compare as the characters do.
  std::uint64_t chunk;
  std::uint32_t slot;
  std::uint32_t key_length;
};
static_assert(sizeof(SortEntry) == 16);

std::size_t thread_count() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, most_threads);
}

// Runs job(0) .. job(jobs - 1), each on a thread of its own where one can be started and the
// rest on this thread; every job has run when it returns.
template <typename Job>
void on_threads(std::size_t jobs, Job job) {
  std::vector<std::thread> helpers;
  std::size_t started = 1;
  for (; started < jobs; ++started) {
    try {
      helpers.emplace_back(job, started);
    } catch (const std::system_error&) {
      break;
    }
  }
  job(0);
  for (std::size_t left = started; left < jobs; ++left) job(left);
  for (std::thread& helper : helpers) helper.join();
}

// How many pieces a pass over so many entries is split into: a pass over lines scattered in
// memory goes as fast as the reads that are on their way at once.
std::size_t piece_count(std::size_t count) {
  constexpr std::size_t smallest_piece = 65536;
  return std::clamp<std::size_t>(count / smallest_piece, 1, thread_count());
}

// Runs work(from, to) over 0 .. count - 1 in pieces, one thread each.
template <typename Work>
void in_pieces(std::size_t count, Work work) {
  std::size_t pieces = piece_count(count);
  on_threads(pieces, [&work, count, pieces](std::size_t piece) {
    work(count * piece / pieces, count * (piece + 1) / pieces);
  });
}

// Entries begin .. begin + count - 1 to be sorted from depth.
struct Task {
  std::size_t begin;
  std::size_t count;
  std::size_t depth;
  std::size_t chunk_depth;
  int level;
};

// Keys::key(slot) gives the first key character of a slot whose key is not empty;
// Keys::prefetch(slot) starts reading the slot's handle into the cache.
template <typename Keys>
class KeySorter {
 public:
  KeySorter(Keys keys, SortEntry* entries, std::size_t count)
      : keys_(keys),
        entries_(entries),
        count_(count),
        scratch_(std::make_unique_for_overwrite<SortEntry[]>(count)) {}

  void sort() {
    load_all_chunks(entries_, entries_ + count_, 0);
    Task whole{0, count_, 0, 0, 0};
    if (count_ < shared_bucket * 4) {
      sort_range(whole);
      return;
    }
    tasks_.push_back(whole);
    // Set before any thread starts: should none start, this one takes every shared part.
    sharing_ = true;
    std::vector<std::thread> helpers;
    while (helpers.size() + 1 < thread_count()) {
      // Fewer threads than asked for only make the sort slower.
      try {
        helpers.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        break;
      }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
  }

 private:
  // The lines lie all over memory: the handles and the characters of lines a little further
  // on are asked for early, so that many are on their way at once.
  void load_chunks(SortEntry* first, SortEntry* last, std::size_t depth) {
    constexpr std::ptrdiff_t ahead = 32;
    SortEntry* entry = first;
    for (; last - entry > 2 * ahead; ++entry) {
      keys_.prefetch(entry[2 * ahead].slot);
      if (entry[ahead].key_length > depth) __builtin_prefetch(keys_.key(entry[ahead].slot) + depth);
      entry->chunk = chunk_at(*entry, depth);
    }
    for (; entry != last; ++entry) entry->chunk = chunk_at(*entry, depth);
  }

  // A range holding half the lines or more is split among threads of its own: at most two such
  // ranges exist, so the threads sharing the buckets are not crowded out.
  void load_all_chunks(SortEntry* first, SortEntry* last, std::size_t depth) {
    auto count = static_cast<std::size_t>(last - first);
    if (count * 2 < count_) {
      load_chunks(first, last, depth);
      return;
    }
    in_pieces(count, [this, first, depth](std::size_t from, std::size_t to) {
      load_chunks(first + from, first + to, depth);
    });
  }

  std::uint64_t chunk_at(const SortEntry& entry, std::size_t depth) const {
    if (entry.key_length <= depth) return 0;
    std::size_t left = entry.key_length - depth;
    std::uint64_t chunk = 0;
    if (left >= chunk_size) [[likely]] {
      std::memcpy(&chunk, keys_.key(entry.slot) + depth, chunk_size);
    } else {
      std::memcpy(&chunk, keys_.key(entry.slot) + depth, left);
    }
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
  // and whose chunks were read at chunk_depth (at depth itself when depth ends that chunk).
  void sort_range(const Task& task) {
    SortEntry* first = entries_ + task.begin;
    SortEntry* last = first + task.count;
    std::size_t depth = task.depth;
    std::size_t chunk_depth = task.chunk_depth;
    while (true) {
      if (depth == chunk_depth + chunk_size) {
        chunk_depth = depth;
        load_all_chunks(first, last, depth);
      }
      if (task.count < small_bucket || task.level > deepest_split) {
        std::sort(first, last, [this, chunk_depth](const SortEntry& a, const SortEntry& b) {
          return less(a, b, chunk_depth);
        });
        return;
      }
      depth = first_decisive_depth(first, last, depth, chunk_depth);
      if (depth < chunk_depth + chunk_size) break;
    }
    std::array<std::uint32_t, bucket_count + 1> starts =
        distribute(first, last, task.begin, depth, chunk_depth);
    if (starts[1] - starts[0] == task.count) return;  // every key ended here: all equal
    for (std::size_t bucket = 1; bucket < bucket_count; ++bucket) {
      std::size_t size = starts[bucket + 1] - starts[bucket];
      if (size < 2) continue;
      Task part{task.begin + starts[bucket], size, depth + 1, chunk_depth, task.level + 1};
      if (sharing_ && size >= shared_bucket) {
        share(part);
      } else {
        sort_range(part);
      }
    }
  }

  // The buckets large enough to be worth it are shared among the threads: each takes the
  // last one given, sorts it and gives out the large buckets it makes, until none is left and
  // none is being sorted.
  void share(const Task& task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(task);
    }
    changed_.notify_one();
  }

  void work() {
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [this] { return !tasks_.empty() || working_ == 0; });
      if (tasks_.empty()) break;
      Task task = tasks_.back();
      tasks_.pop_back();
      ++working_;
      lock.unlock();
      sort_range(task);
      lock.lock();
      --working_;
      if (working_ == 0 && tasks_.empty()) break;
    }
    changed_.notify_all();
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
    auto count = static_cast<std::size_t>(last - first);
    // A range of half the lines or more is split among threads, as its loads are.
    std::size_t pieces = count * 2 < count_ ? 1 : piece_count(count);
    if (pieces == 1) return move_to_buckets(first, count, scratch_.get() + begin, bucket_of);
    return move_to_buckets_in_pieces(first, count, scratch_.get() + begin, pieces, bucket_of);
  }

  template <typename BucketOf>
  static std::array<std::uint32_t, bucket_count + 1> move_to_buckets(SortEntry* first,
                                                                     std::size_t count,
                                                                     SortEntry* out,
                                                                     BucketOf bucket_of) {
    std::array<std::uint32_t, bucket_count + 1> starts{};
    for (std::size_t at = 0; at < count; ++at) ++starts[bucket_of(first[at]) + 1];
    for (std::size_t bucket = 1; bucket <= bucket_count; ++bucket) {
      starts[bucket] += starts[bucket - 1];
    }
    std::array<std::uint32_t, bucket_count> next{};
    std::copy(starts.begin(), starts.end() - 1, next.begin());
    for (std::size_t at = 0; at < count; ++at) out[next[bucket_of(first[at])]++] = first[at];
    std::copy(out, out + count, first);
    return starts;
  }

  // The same in pieces, one thread each: every piece counts its own entries in each bucket,
  // and then moves them to its part of the bucket, after those of the pieces before it.
  template <typename BucketOf>
  static std::array<std::uint32_t, bucket_count + 1> move_to_buckets_in_pieces(
      SortEntry* first, std::size_t count, SortEntry* out, std::size_t pieces, BucketOf bucket_of) {
    auto piece_start = [count, pieces](std::size_t piece) { return count * piece / pieces; };
    std::vector<std::array<std::uint32_t, bucket_count>> places(pieces);
    on_threads(pieces, [&](std::size_t piece) {
      for (std::size_t at = piece_start(piece); at < piece_start(piece + 1); ++at) {
        ++places[piece][bucket_of(first[at])];
      }
    });
    std::array<std::uint32_t, bucket_count + 1> starts{};
    std::uint32_t placed = 0;
    for (std::size_t bucket = 0; bucket < bucket_count; ++bucket) {
      starts[bucket] = placed;
      for (std::array<std::uint32_t, bucket_count>& place : places) {
        std::uint32_t size = place[bucket];
        place[bucket] = placed;
        placed += size;
      }
    }
    starts[bucket_count] = placed;
    on_threads(pieces, [&](std::size_t piece) {
      for (std::size_t at = piece_start(piece); at < piece_start(piece + 1); ++at) {
        out[places[piece][bucket_of(first[at])]++] = first[at];
      }
    });
    on_threads(pieces, [&](std::size_t piece) {
      std::copy(out + piece_start(piece), out + piece_start(piece + 1), first + piece_start(piece));
    });
    return starts;
  }

  Keys keys_;
  SortEntry* entries_;
  std::size_t count_;
  std::unique_ptr<SortEntry[]> scratch_;
  // The threads share the entries and the scratch, each sorting parts of its own.
  bool sharing_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Task> tasks_;
  int working_ = 0;
};

}  // namespace

std::size_t RecordLines::drop_marked(std::size_t count, char mark) {
  // Slots never written are empty lines, kept like any other.
  if (count > spans_.size()) spans_.resize(count, Span{0});
  std::size_t kept = 0;
  for (std::size_t slot = 0; slot < count; ++slot) {
    const Span& span = spans_[slot];
    // Address 0 is the empty line and any other holds a character at least: no length need
    // be found to test the first.
    if (span.address != 0 && characters(span)[0] == mark) continue;
    // A swap rather than a copy: two slots sharing characters would both change when one is
    // written in place.
    if (kept != slot) std::swap(spans_[kept], spans_[slot]);
    ++kept;
  }
  return kept;
}

void RecordLines::sort(std::size_t count, std::size_t key_offset, SortOrder order) {
  if (count < 2) return;
  if (count > spans_.size()) spans_.resize(count, Span{0});
  // Neither list is cleared first: every entry is written before it is read, the pages of
  // memory first touched by the threads that fill them.
  auto entries = std::make_unique_for_overwrite<SortEntry[]>(count);
  in_pieces(count, [&](std::size_t from, std::size_t to) {
    for (std::size_t slot = from; slot < to; ++slot) {
      std::uint32_t length = static_cast<std::uint32_t>(span_length(spans_[slot]));
      entries[slot] = {0, static_cast<std::uint32_t>(slot),
                       length > key_offset ? static_cast<std::uint32_t>(length - key_offset) : 0};
    }
  });
  struct Keys {
    const RecordLines& lines;
    std::size_t key_offset;
    const char* key(std::uint32_t slot) const {
      return lines.characters(lines.spans_[slot]) + key_offset;
    }
    void prefetch(std::uint32_t slot) const { __builtin_prefetch(&lines.spans_[slot]); }
  };
  KeySorter<Keys>(Keys{*this, key_offset}, entries.get(), count).sort();
  if (order == SortOrder::descending) std::reverse(entries.get(), entries.get() + count);

  // The handles are gathered in their new order into a list of their own and copied back: moved
  // in place along the cycles of the permutation, each read would wait for the one before.
  auto ordered = std::make_unique_for_overwrite<Span[]>(count);
  in_pieces(count, [&](std::size_t from, std::size_t to) {
    for (std::size_t slot = from; slot < to; ++slot) ordered[slot] = spans_[entries[slot].slot];
  });
  in_pieces(count, [&](std::size_t from, std::size_t to) {
    std::copy(ordered.get() + from, ordered.get() + to, spans_.data() + from);
  });
}

}  // namespace store
