#include "store/record_lines.h"

#include <algorithm>
#include <cstring>

namespace store {
namespace {

constexpr std::size_t smallest_block = 64 * 1024;
constexpr std::size_t largest_block = 16 * 1024 * 1024;

}  // namespace

std::string_view RecordLines::line(std::size_t slot) const {
  if (slot >= spans_.size()) return {};
  const Span& span = spans_[slot];
  if (span.length == 0) return {};
  return {blocks_[span.block].characters.get() + span.position, span.length};
}

void RecordLines::assign(std::size_t slot, std::string_view text) {
  if (slot >= spans_.size()) spans_.resize(slot + 1);
  Span& span = spans_[slot];
  // A line changed in place never grows, so its old room is almost always enough.
  if (text.size() <= span.length) {
    if (!text.empty()) {
      std::memcpy(blocks_[span.block].characters.get() + span.position, text.data(), text.size());
    }
    span.length = static_cast<std::uint32_t>(text.size());
    return;
  }
  span = keep(text);
}

RecordLines::Span RecordLines::keep(std::string_view text) {
  if (blocks_.empty() || blocks_.back().size - blocks_.back().used < text.size()) [[unlikely]] {
    std::size_t size = std::clamp(characters_held_ / 2, smallest_block, largest_block);
    size = std::max(size, text.size());
    blocks_.push_back({std::make_unique_for_overwrite<char[]>(size), size, 0});
  }
  Block& block = blocks_.back();
  Span span{static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(block.used),
            static_cast<std::uint32_t>(text.size())};
  std::memcpy(block.characters.get() + block.used, text.data(), text.size());
  block.used += text.size();
  characters_held_ += text.size();
  return span;
}

void RecordLines::reserve(std::size_t lines, std::size_t characters) {
  spans_.reserve(lines);
  bool room_left = !blocks_.empty() && blocks_.back().size - blocks_.back().used >= characters;
  if (characters > 0 && !room_left) {
    blocks_.push_back({std::make_unique_for_overwrite<char[]>(characters), characters, 0});
  }
}

void RecordLines::clear() {
  std::vector<Span>().swap(spans_);
  std::vector<Block>().swap(blocks_);
  characters_held_ = 0;
}

std::size_t RecordLines::bytes_held() const {
  std::size_t bytes = spans_.capacity() * sizeof(Span) + blocks_.capacity() * sizeof(Block);
  for (const Block& block : blocks_) bytes += block.size;
  return bytes;
}

}  // namespace store
