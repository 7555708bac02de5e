#include "store/record_lines.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace store {
namespace {

constexpr std::size_t smallest_block = std::size_t{64} * 1024;
constexpr std::size_t largest_block = std::size_t{16} * 1024 * 1024;

constexpr int page_bits = RecordLines::page_bits;
constexpr std::size_t page_size = std::size_t{1} << page_bits;
// With 18 offset bits, address 262147 is page 1, offset 3.
constexpr std::uint32_t offset_mask = page_size - 1;
constexpr std::size_t most_pages = std::size_t{1} << (32 - page_bits);

// A line stored here has its length in the three bytes before it.
constexpr std::size_t length_bytes = 3;
static_assert(RecordLines::longest_line < (std::size_t{1} << (8 * length_bytes)));

std::size_t stored_length(const char* text) {
  // Read as unsigned, since a signed byte of 128 or more would spoil the sum. The lowest byte
  // comes first: 70,000 is stored as 0x70, 0x11, 0x01.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text) - length_bytes;
  return bytes[0] | std::size_t{bytes[1]} << 8 | std::size_t{bytes[2]} << 16;
}

void write_length(char* text, std::size_t length) {
  char* bytes = text - length_bytes;
  bytes[0] = static_cast<char>(length & 0xff);
  bytes[1] = static_cast<char>((length >> 8) & 0xff);
  bytes[2] = static_cast<char>((length >> 16) & 0xff);
}

// A loaded piece runs to the first of its line's text end (one CR before the LF is not part
// of it), its 261st character and the block's end: the loader cut it so.
std::size_t loaded_length(const char* text, const char* end) {
  // The two extra characters let a full piece show its CR LF: with 261 characters the LF is found
  // at 262, the CR before it is dropped, and 261 remain. With no LF in the window, the final min
  // cuts the length to 261.
  std::size_t window =
      std::min(static_cast<std::size_t>(end - text), RecordLines::longest_loaded_piece + 2);
  const auto* line_end = static_cast<const char*>(std::memchr(text, '\n', window));
  std::size_t length = window;
  if (line_end != nullptr) {
    length = static_cast<std::size_t>(line_end - text);
    if (length > 0 && text[length - 1] == '\r') --length;
  }
  return std::min(length, RecordLines::longest_loaded_piece);
}

}  // namespace

std::size_t RecordLines::span_length(const Span& span) const {
  if (span.address == 0) return 0;
  const Page& page = pages_[span.address >> page_bits];
  const char* text = page.start + (span.address & offset_mask);
  return page.loaded_end != nullptr ? loaded_length(text, page.loaded_end) : stored_length(text);
}

const char* RecordLines::characters(const Span& span) const {
  // The empty line has no page, perhaps no pages at all.
  if (span.address == 0) return "";
  return pages_[span.address >> page_bits].start + (span.address & offset_mask);
}

// Maps the block's characters onto the next pages; returns the address of its first.
std::uint32_t RecordLines::add_pages(char* characters, std::size_t size, bool loaded) {
  // Rounds up, so 300,000 bytes take two pages; an empty block still takes one.
  std::size_t count = std::max<std::size_t>((size + page_size - 1) / page_size, 1);
  std::size_t first = std::max<std::size_t>(pages_.size(), 1);
  if (first + count > most_pages) throw std::length_error("record lines past 4 GiB");
  if (pages_.empty()) pages_.push_back({});
  for (std::size_t page = 0; page < count; ++page) {
    // Each page of a loaded block gets the end of the whole block, not of the page, because a line
    // may run on across a page boundary.
    pages_.push_back({characters + page * page_size, loaded ? characters + size : nullptr});
  }
  return static_cast<std::uint32_t>(first << page_bits);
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
  pages_ = std::move(other.pages_);
  characters_held_ = other.characters_held_;
  // The source must let go of its blocks, or both objects would free them.
  other.spans_.clear();
  other.blocks_.clear();
  other.pages_.clear();
  other.characters_held_ = 0;
  return *this;
}

std::string_view RecordLines::line(std::size_t slot) const {
  if (slot >= spans_.size()) return {};
  Span span = spans_[slot];
  if (span.address == 0) return {};
  return {characters(span), span_length(span)};
}

void RecordLines::assign(std::size_t slot, std::string_view text) {
  if (text.size() > longest_line) text = text.substr(0, longest_line);
  if (slot >= spans_.size()) spans_.resize(slot + 1, Span{0});
  Span& span = spans_[slot];
  if (text.empty()) {
    // The old characters stay in their block unused; only clear gives them back.
    span = Span{0};
    return;
  }
  // A line changed in place never grows, so its old room is almost always enough. A loaded
  // line made shorter ends at an LF written after it, so it must not hold one itself nor end
  // in a CR.
  std::size_t length = span_length(span);
  // An empty slot has length 0 and the text here is not empty, so address 0 never gets into this
  // branch.
  if (text.size() <= length) {
    char* place = const_cast<char*>(characters(span));
    bool loaded = pages_[span.address >> page_bits].loaded_end != nullptr;
    if (!loaded) {
      std::memcpy(place, text.data(), text.size());
      // The room shrinks with the line: after 10 characters are replaced by 4, a later text of 8
      // goes to keep.
      write_length(place, text.size());
      return;
    }
    bool ends_plainly = text.find('\n') == std::string_view::npos && text.back() != '\r';
    if (ends_plainly) {
      std::memcpy(place, text.data(), text.size());
      // "ABCDE" changed to "AB" becomes "AB", LF, "DE" and reads back as two characters. At equal
      // length the old ending still serves.
      if (text.size() < length) place[text.size()] = '\n';
      return;
    }
  }
  span = keep(text);
}

void RecordLines::new_block(std::size_t size) {
  auto* characters = new char[size];
  try {
    std::uint32_t first = add_pages(characters, size, false);
    blocks_.push_back({characters, size, 0, nullptr, first});
  } catch (...) {
    delete[] characters;
    throw;
  }
}

RecordLines::Span RecordLines::keep(std::string_view text) {
  std::size_t needed = length_bytes + text.size();
  // Only the last block is tried, so room left in earlier ones is not used again.
  if (blocks_.empty() || blocks_.back().size - blocks_.back().used < needed) [[unlikely]] {
    // Blocks grow with what is held: 10 MiB held gives a new block of 5 MiB. A line of the longest
    // size needs 131,074 bytes, more than the smallest block, hence the max with needed.
    std::size_t size = std::clamp(characters_held_ / 2, smallest_block, largest_block);
    new_block(std::max(size, needed));
  }
  Block& block = blocks_.back();
  char* place = block.characters + block.used + length_bytes;
  std::memcpy(place, text.data(), text.size());
  write_length(place, text.size());
  // In a first block, which starts at 262144, the first line gets address 262147; if it has 5
  // characters, the next gets 262155.
  Span span{static_cast<std::uint32_t>(block.first_address + block.used + length_bytes)};
  block.used += needed;
  characters_held_ += needed;
  return span;
}

void RecordLines::reserve(std::size_t lines, std::size_t characters) {
  spans_.reserve(lines);
  if (characters == 0) return;
  std::size_t needed = characters + lines * length_bytes;
  bool room_left = !blocks_.empty() && blocks_.back().size - blocks_.back().used >= needed;
  if (!room_left) new_block(needed);
}

void RecordLines::place_beyond(std::size_t slot, Span span) {
  if (slot == spans_.size()) {
    spans_.push_back(span);
  } else {
    // The explicit Span{0} matters: a plain resize would leave the skipped slots unset.
    spans_.resize(slot + 1, Span{0});
    spans_[slot] = span;
  }
}

void RecordLines::make_slots(std::size_t count) {
  // The new slots hold no defined value until written, so each must be placed before it is read.
  if (count > spans_.size()) spans_.resize(count);
}

void RecordLines::adopt_block(char* characters, std::size_t size, BlockRelease release) {
  std::uint32_t first = 0;
  try {
    first = add_pages(characters, size, true);
    // Entered as fully used, so that keep never appends to a loaded block.
    blocks_.push_back({characters, size, size, release, first});
  } catch (...) {
    // The block is taken over even on failure: it is released here, and the caller must not free
    // it again.
    if (release != nullptr) release(characters, size);
    throw;
  }
  characters_held_ += size;
}

const RecordLines::Block& RecordLines::block_holding(std::uint32_t address) const {
  for (const Block& block : blocks_) {
    if (address >= block.first_address && address - block.first_address < block.size) return block;
  }
  throw std::logic_error("a slot outside every block");
}

// Lines further apart than a loaded piece with its line end, or a stored line of that size
// with its length, end a run: the characters between would be searched for nothing.
constexpr std::uint32_t longest_step = RecordLines::longest_loaded_piece + length_bytes;

RecordLines::Run RecordLines::run_from(std::size_t slot, std::size_t end) const {
  Run run;
  run.end_slot = end;
  const std::size_t listed = std::min(end, spans_.size());
  std::size_t first = slot;
  while (first < listed && spans_[first].address == 0) ++first;
  if (first >= listed) return run;
  const std::uint32_t first_address = spans_[first].address;
  const Block& block = block_holding(first_address);
  const std::uint64_t block_end = std::uint64_t{block.first_address} + block.size;
  std::size_t next = first + 1;
  // Eight slots a step while they follow plainly, none empty: their steps worked out side by
  // side, a step of 0 - address (an empty line) being as far too long as a step back.
  constexpr std::size_t slots_a_step = 8;
  for (; next + slots_a_step <= listed; next += slots_a_step) {
    bool plain = true;
    for (std::size_t index = 0; index < slots_a_step; ++index) {
      const std::uint32_t step = spans_[next + index].address - spans_[next + index - 1].address;
      plain &= step - 1 < longest_step;
    }
    if (!plain || spans_[next + slots_a_step - 1].address >= block_end) break;
  }
  std::uint32_t last_address = spans_[next - 1].address;
  for (; next < listed; ++next) {
    const std::uint32_t address = spans_[next].address;
    if (address == 0) continue;
    if (address <= last_address || address - last_address > longest_step || address >= block_end) {
      break;
    }
    last_address = address;
  }
  const Span last{last_address};
  const char* begin = characters(Span{first_address});
  const char* finish = characters(last) + span_length(last);
  run.end_slot = next;
  run.characters = {begin, static_cast<std::size_t>(finish - begin)};
  run.first_address = first_address;
  return run;
}

void RecordLines::clear() {
  for (Block& block : blocks_) {
    if (block.release != nullptr) {
      block.release(block.characters, block.size);
    } else {
      delete[] block.characters;
    }
  }
  // Swapping with empty vectors gives up their capacity, which clearing them would keep.
  SpanList().swap(spans_);
  std::vector<Block>().swap(blocks_);
  std::vector<Page>().swap(pages_);
  characters_held_ = 0;
}

std::size_t RecordLines::bytes_held() const {
  std::size_t bytes = spans_.capacity() * sizeof(Span) + blocks_.capacity() * sizeof(Block) +
                      pages_.capacity() * sizeof(Page);
  for (const Block& block : blocks_) bytes += block.size;
  return bytes;
}

}  // namespace store
