#include "store/record_lines.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace store {
namespace {

constexpr std::size_t smallest_block = std::size_t{64} * 1024;
constexpr std::size_t largest_block = std::size_t{16} * 1024 * 1024;

// Lines of up to 131,071 characters, 2,048 blocks, 64 GB in a block.
constexpr int length_bits = 17;
constexpr int block_bits = 11;
static_assert((std::size_t{1} << length_bits) - 1 == RecordLines::longest_line);
constexpr std::uint64_t length_mask = (std::uint64_t{1} << length_bits) - 1;
constexpr std::uint64_t block_mask = (std::uint64_t{1} << block_bits) - 1;
constexpr std::size_t most_blocks = block_mask + 1;

std::size_t length_of(std::uint64_t bits) {
  return static_cast<std::size_t>(bits & length_mask);
}
std::size_t block_of(std::uint64_t bits) {
  return static_cast<std::size_t>((bits >> length_bits) & block_mask);
}
std::uint64_t position_of(std::uint64_t bits) {
  return bits >> (length_bits + block_bits);
}

}  // namespace

std::size_t RecordLines::span_length(const Span& span) {
  return length_of(span.bits);
}

const char* RecordLines::characters(const Span& span) const {
  return blocks_[block_of(span.bits)].characters + position_of(span.bits);
}

RecordLines::Span RecordLines::span_of(std::size_t block, std::uint64_t position,
                                       std::size_t length) {
  return {position << (length_bits + block_bits) | std::uint64_t{block} << length_bits |
          std::uint64_t{length}};
}

RecordLines::~RecordLines() {
  clear();
}

RecordLines::RecordLines(RecordLines&& other) noexcept {
  *this = std::move(other);
}

RecordLines& RecordLines::operator=(RecordLines&& other) noexcept {
  if (this == &other) return *this;
  clear();
  spans_ = std::move(other.spans_);
  blocks_ = std::move(other.blocks_);
  characters_held_ = other.characters_held_;
  other.spans_.clear();
  other.blocks_.clear();
  other.characters_held_ = 0;
  return *this;
}

std::string_view RecordLines::line(std::size_t slot) const {
  if (slot >= spans_.size()) return {};
  std::uint64_t bits = spans_[slot].bits;
  std::size_t length = length_of(bits);
  if (length == 0) return {};
  return {blocks_[block_of(bits)].characters + position_of(bits), length};
}

void RecordLines::assign(std::size_t slot, std::string_view text) {
  if (text.size() > longest_line) text = text.substr(0, longest_line);
  if (slot >= spans_.size()) spans_.resize(slot + 1, Span{0});
  Span& span = spans_[slot];
  std::size_t length = length_of(span.bits);
  // A line changed in place never grows, so its old room is almost always enough.
  if (text.size() <= length) {
    if (!text.empty()) {
      std::memcpy(blocks_[block_of(span.bits)].characters + position_of(span.bits), text.data(),
                  text.size());
    }
    span = span_of(block_of(span.bits), position_of(span.bits), text.size());
    return;
  }
  span = keep(text);
}

void RecordLines::new_block(std::size_t size) {
  if (blocks_.size() == most_blocks) throw std::length_error("too many blocks of record lines");
  blocks_.push_back({new char[size], size, 0, nullptr});
}

RecordLines::Span RecordLines::keep(std::string_view text) {
  if (blocks_.empty() || blocks_.back().size - blocks_.back().used < text.size()) [[unlikely]] {
    std::size_t size = std::clamp(characters_held_ / 2, smallest_block, largest_block);
    new_block(std::max(size, text.size()));
  }
  Block& block = blocks_.back();
  Span span = span_of(blocks_.size() - 1, block.used, text.size());
  std::memcpy(block.characters + block.used, text.data(), text.size());
  block.used += text.size();
  characters_held_ += text.size();
  return span;
}

void RecordLines::reserve(std::size_t lines, std::size_t characters) {
  spans_.reserve(lines);
  bool room_left = !blocks_.empty() && blocks_.back().size - blocks_.back().used >= characters;
  if (characters > 0 && !room_left) new_block(characters);
}

void RecordLines::place_loaded(std::size_t slot, std::uint64_t position, std::uint32_t length) {
  Span span = span_of(blocks_.size(), position, length);
  if (slot == spans_.size()) {
    spans_.push_back(span);
  } else {
    if (slot > spans_.size()) spans_.resize(slot + 1, Span{0});
    spans_[slot] = span;
  }
}

void RecordLines::make_slots(std::size_t count) {
  if (count > spans_.size()) spans_.resize(count);
}

void RecordLines::adopt_block(char* characters, std::size_t size, BlockRelease release) {
  if (blocks_.size() == most_blocks) {
    if (release != nullptr) release(characters, size);
    throw std::length_error("too many blocks of record lines");
  }
  // A later line does not go into it: the loaded lines fill it.
  blocks_.push_back({characters, size, size, release});
  characters_held_ += size;
}

void RecordLines::clear() {
  for (Block& block : blocks_) {
    if (block.release != nullptr) {
      block.release(block.characters, block.size);
    } else {
      delete[] block.characters;
    }
  }
  SpanList().swap(spans_);
  std::vector<Block>().swap(blocks_);
  characters_held_ = 0;
}

std::size_t RecordLines::bytes_held() const {
  std::size_t bytes = spans_.capacity() * sizeof(Span) + blocks_.capacity() * sizeof(Block);
  for (const Block& block : blocks_) bytes += block.size;
  return bytes;
}

}  // namespace store
