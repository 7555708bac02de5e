#pragma once
// The record slots. The characters of all lines lie one after the other in a few large
// blocks, so that a million lines cost a handful of allocations and little more memory than
// their characters: the capacity shown to the user can then really be held. A loaded index
// file is one of those blocks as it was read, its line ends left between the lines.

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

  // A slot whose line lies in the block that adopt_block hands over next, at `position`.
  void place_loaded(std::size_t slot, std::uint64_t position, std::uint32_t length);
  // Makes the slots up to `count`, so that place_loaded for slots below it may run on several
  // threads at once, each on slots of its own.
  void make_slots(std::size_t count);
  // Takes over a block of characters, which `release` frees when the slots are cleared.
  void adopt_block(char* characters, std::size_t size, BlockRelease release);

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
  // Eight bytes a slot: where its line lies, packed as block, position and length; 0 is the
  // empty line.
  struct Span {
    std::uint64_t bits;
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
  };

  static Span span_of(std::size_t block, std::uint64_t position, std::size_t length);
  Span keep(std::string_view text);
  void new_block(std::size_t size);
  static std::size_t span_length(const Span& span);
  const char* characters(const Span& span) const;

  SpanList spans_;
  std::vector<Block> blocks_;
  std::size_t characters_held_ = 0;
};

}  // namespace store
