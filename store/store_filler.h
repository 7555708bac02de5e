#pragma once
// The record store's side of the block loader: it fills the slots from 0 with the lines of a
// file as the loader hands them over, in the block the file was read into when the file's
// size is known, which the slots then keep.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/runtime/block_load.h"
#include "store/record_store.h"

namespace store {

class StoreFiller : public runtime::BlockSink {
 public:
  explicit StoreFiller(RecordStore& store) : store_(store) {}

  // Room for as many slots as the file could fill, within the slots there are: the list is
  // then made once, not grown and copied again and again.
  void expect_bytes(std::int64_t size_bytes) override;
  void add_line(std::string_view line) override;
  void add_pieces(const runtime::LinePiece* pieces, std::size_t count) override;
  bool takes_pieces_in_parallel() const override { return true; }
  void make_slots(std::size_t count) override;
  // From several threads at once: only the slots made above are written, never one past them.
  void place_pieces(std::size_t first_slot, const runtime::LinePiece* pieces,
                    std::size_t count) override;
  void take_block(runtime::LoadedBlock block) override;

 private:
  std::size_t slot_count() const { return static_cast<std::size_t>(store_.record_capacity) + 1; }

  RecordStore& store_;
  std::size_t next_slot_ = 0;
  std::size_t first_parallel_slot_ = 0;
};

}  // namespace store
