/*
 * Turns a file's lines into store slots, either one after another or, once make_slots has set the
 * range, from several threads at once. Lines beyond the last slot are counted but not stored, so a
 * file too long for the store never writes outside it.
 */
#include "store/store_filler.h"

#include <algorithm>

namespace store {

void StoreFiller::expect_bytes(std::int64_t size_bytes) {
  constexpr std::int64_t bytes_per_record = record_length + 2;
  std::int64_t slots = static_cast<std::int64_t>(slot_count());
  // A file of 7700 bytes asks for 7700 / 77 + 1 = 101 slots. At capacity -1 there are no slots and
  // nothing is reserved.
  std::int64_t expected = std::min(slots, size_bytes / bytes_per_record + 1);
  if (expected > 0) store_.slots.reserve(static_cast<std::size_t>(expected), 0);
}

void StoreFiller::add_line(std::string_view line) {
  if (next_slot_ < slot_count()) store_.slots.assign(next_slot_, line);
  ++next_slot_;
}

void StoreFiller::add_pieces(const runtime::LinePiece* pieces, std::size_t count) {
  for (std::size_t index = 0; index < count; ++index) {
    if (next_slot_ < slot_count()) {
      store_.slots.place_loaded(next_slot_, pieces[index].offset, pieces[index].length);
    }
    ++next_slot_;
  }
}

void StoreFiller::make_slots(std::size_t count) {
  first_parallel_slot_ = next_slot_;
  next_slot_ += count;
  store_.slots.make_slots(std::min(next_slot_, slot_count()));
}

void StoreFiller::place_pieces(std::size_t first_slot, const runtime::LinePiece* pieces,
                               std::size_t count) {
  // Piece numbers count from the slot where make_slots began. With 10 slots, a start at 4 and
  // first_slot 5, three pieces begin at slot 9 and only the first is placed.
  std::size_t slot = first_parallel_slot_ + first_slot;
  std::size_t end = std::min(slot + count, std::max(slot, slot_count()));
  for (std::size_t index = 0; slot + index < end; ++index) {
    store_.slots.place_loaded(slot + index, pieces[index].offset, pieces[index].length);
  }
}

void StoreFiller::take_block(runtime::LoadedBlock block) {
  if (block.size == 0) {
    BlockSink::take_block(block);
    return;
  }
  store_.slots.adopt_block(block.bytes, block.size, block.release);
}

}  // namespace store
