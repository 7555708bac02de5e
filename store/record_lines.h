#pragma once
// The record slots. The characters of all lines lie one after the other in a few large
// blocks, so that a million lines cost a handful of allocations and little more memory than
// their characters: the capacity shown to the user can then really be held.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace store {

enum class SortOrder { ascending, descending };

class RecordLines {
 public:
  // Slots written so far, counted from slot 0; a slot never written reads as "".
  std::size_t size() const { return spans_.size(); }
  std::string_view line(std::size_t slot) const;

  // Puts a line into a slot, making the slots before it as needed.
  void assign(std::size_t slot, std::string_view text);

  // Room for so many lines of so many characters in all, made at once.
  void reserve(std::size_t lines, std::size_t characters);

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
  struct Span {
    std::uint32_t block = 0;
    std::uint32_t position = 0;
    std::uint32_t length = 0;
  };
  struct Block {
    std::unique_ptr<char[]> characters;
    std::size_t size = 0;
    std::size_t used = 0;
  };

  Span keep(std::string_view text);
  const char* characters(const Span& span) const;

  std::vector<Span> spans_;
  std::vector<Block> blocks_;
  std::size_t characters_held_ = 0;
};

}  // namespace store
