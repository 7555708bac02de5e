#pragma once
// The record slots. The characters of all lines lie one after the other in a few large
// blocks, so that a million lines cost a handful of allocations and little more memory than
// their characters: the capacity shown to the user can then really be held. A loaded index
// file is one of those blocks as it was read, its line ends left between the lines.
//
// A slot is four bytes: the address of its first character in one 4 GiB space over all the
// blocks, each block starting on a page of its own. The length is not kept: a loaded line ends
// where its line end (or its 261st character) is, a line stored here has it written before it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace store {

enum class SortOrder { ascending, descending };

class RecordLines {
 public:
  // Frees a block that came from elsewhere (the loader's).
  using BlockRelease = void (*)(char* characters, std::size_t size);

  // A line keeps at most this many characters; the loader's pieces have at most 261.
  static constexpr std::size_t longest_line = (std::size_t{1} << 17) - 1;
  static constexpr std::size_t longest_loaded_piece = 261;
  // Pages of 256 KiB: 16,384 of them make the 4 GiB that a slot addresses. Page 0 is never
  // used, so that address 0 can be the empty line.
  static constexpr int page_bits = 18;
  // The most lines that one loaded block can be sure to be addressed for, each a piece of 261
  // characters and a CR LF: about 16.3 million.
  static constexpr std::size_t most_loaded_lines =
      ((std::uint64_t{1} << 32) - (std::uint64_t{1} << 18) - 1) / (longest_loaded_piece + 2);

  RecordLines() = default;
  ~RecordLines();
  RecordLines(RecordLines&& other) noexcept;
  RecordLines& operator=(RecordLines&& other) noexcept;

  // Slots written so far, counted from slot 0; a slot never written reads as "".
  std::size_t size() const { return spans_.size(); }
  std::string_view line(std::size_t slot) const;

  // Puts a line into a slot, making the slots before it as needed.
  void assign(std::size_t slot, std::string_view text);

  // Room for so many lines of so many characters in all, made at once.
  void reserve(std::size_t lines, std::size_t characters);

  // A slot whose line lies in the block that adopt_block hands over next, at `position`; its
  // length is found again in the block's characters, so it must be the loader's.
  void place_loaded(std::size_t slot, std::uint64_t position, std::uint32_t length) {
    // The loader's block is addressed from the next page on; an address past the space would
    // be another line's, and adopt_block refuses a block reaching so far.
    std::uint64_t address =
        (std::uint64_t{std::max<std::size_t>(pages_.size(), 1)} << page_bits) + position;
    Span span{length == 0 || address >> 32 != 0 ? 0 : static_cast<std::uint32_t>(address)};
    if (slot < spans_.size()) [[likely]] {
      spans_[slot] = span;
    } else {
      place_beyond(slot, span);
    }
  }
  // Makes the slots up to `count`, so that place_loaded for slots below it may run on several
  // threads at once, each on slots of its own.
  void make_slots(std::size_t count);
  // Takes over a block of characters, which `release` frees when the slots are cleared.
  void adopt_block(char* characters, std::size_t size, BlockRelease release);

  // Slots whose lines lie one after another in one block, in slot order, as a loaded file's
  // lie until a Sort moves them: a search can go over all their characters at once, and a
  // place among them belongs to the line of the last slot that starts at or before it (or to
  // none). Slots holding the empty line may stand anywhere among them.
  struct Run {
    std::size_t end_slot = 0;  // the slot after the last
    // From the first line's first character to the last line's end.
    std::string_view characters;
    std::uint32_t first_address = 0;
  };
  // The longest run from `slot` up to `end` (excluded); at least the slot itself.
  Run run_from(std::size_t slot, std::size_t end) const;
  // Where the lines of the run from `slot` on begin in its characters: at the first character
  // of the first of them that is not empty; the characters' size when none.
  std::size_t first_place(const Run& run, std::size_t slot) const {
    for (const std::size_t end = std::min(run.end_slot, spans_.size()); slot < end; ++slot) {
      std::uint32_t address = spans_[slot].address;
      if (address != 0) return address - run.first_address;
    }
    return run.characters.size();
  }
  // The slot of the run whose line the character at `place` would belong to: the last from
  // `slot` on that starts at or before it, `place` being at or after first_place(run, slot).
  std::size_t slot_at(const Run& run, std::size_t slot, std::size_t place) const {
    const auto address = static_cast<std::uint32_t>(run.first_address + place);
    std::size_t found = slot;
    for (std::size_t next = slot + 1; next < run.end_slot; ++next) {
      std::uint32_t start = spans_[next].address;
      if (start > address) break;
      if (start != 0) found = next;
    }
    return found;
  }

  // Gives all the memory back.
  void clear();

  // The memory the slots have taken: the slot list and the blocks of characters.
  std::size_t bytes_held() const;

  // Closes up slots 0 .. count - 1 over the lines whose first character is `mark`, keeping the
  // order of the others, each moved at most once; returns how many are kept. The dropped lines
  // end up in the slots after them, so that every slot still owns its characters alone.
  std::size_t drop_marked(std::size_t count, char mark);

  // Orders slots 0 .. count - 1 in place by the characters from `key_offset` to the end of
  // each line, as unsigned bytes, the first difference deciding and a line that ends first
  // being the smaller. Descending is ascending reversed; equal keys come in any order. Only the
  // slot handles move, and the scratch memory (at most 32 bytes a line) is given back after.
  void sort(std::size_t count, std::size_t key_offset, SortOrder order);

 private:
  // The address of the line's first character; 0 is the empty line.
  struct Span {
    std::uint32_t address;
  };
  // Slots made by make_slots are left as they are, for the loader's threads to fill (and to
  // touch their memory first); everywhere else the slots made are empty (Span{0}).
  template <typename T>
  struct SlotAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
      using other = SlotAllocator<U>;
    };
    SlotAllocator() = default;
    template <typename U>
    SlotAllocator(const SlotAllocator<U>&) {}
    template <typename U>
    void construct(U* place) {
      ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U* place, Arguments&&... arguments) {
      ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
  };
  using SpanList = std::vector<Span, SlotAllocator<Span>>;
  struct Block {
    char* characters = nullptr;
    std::size_t size = 0;
    std::size_t used = 0;
    BlockRelease release = nullptr;  // nullptr: made here with new[]
    std::uint32_t first_address = 0;
  };
  // A page of the address space: where its first character lies, and the end of a loaded
  // block's characters (nullptr for a block made here, whose lines carry their lengths).
  struct Page {
    const char* start = nullptr;
    const char* loaded_end = nullptr;
  };

  void place_beyond(std::size_t slot, Span span);
  void new_block(std::size_t size);
  std::uint32_t add_pages(char* characters, std::size_t size, bool loaded);
  Span keep(std::string_view text);
  std::size_t span_length(const Span& span) const;
  const char* characters(const Span& span) const;
  const Block& block_holding(std::uint32_t address) const;

  SpanList spans_;
  std::vector<Block> blocks_;
  std::vector<Page> pages_;
  std::size_t characters_held_ = 0;
};

}  // namespace store
