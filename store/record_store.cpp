/*
 * Keeps the program's records in one global store and carries out the steps that change it: making
 * it for a given amount of memory, emptying, compacting, sorting. Sorting first drops the marked
 * records and takes over the smaller count, so only what remains is reordered. The modified flag
 * is left to the callers, except that create_store resets it with the rest.
 */
#include "store/record_store.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace store {

RecordStore records;

std::int32_t capacity_for(std::int64_t free_memory_bytes) {
  // One line's room is held back: 375075 bytes give 5001 lines and a capacity of 5000. Under 75
  // bytes the result is -1, and set_record_line then refuses every slot.
  std::int64_t capacity = free_memory_bytes / record_length - 1;
  // The slots (one past the capacity) of a file read must all be addressed, however long its
  // lines.
  constexpr std::int64_t highest = std::min<std::int64_t>(
      std::numeric_limits<std::int32_t>::max() - 1, RecordLines::most_loaded_lines - 1);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(capacity, -1, highest));
}

void create_store(std::int64_t free_memory_bytes) {
  records = RecordStore{};
  records.record_capacity = capacity_for(free_memory_bytes);
}

void empty_store() {
  records.record_count = 0;
  records.cut_file.clear();
  // The memory of the old slots goes back at once, as a list made again would give it.
  records.slots.clear();
}

void drop_deleted_records() {
  // A negative count is taken as 0, since converted to an unsigned size it would become huge.
  std::size_t count = static_cast<std::size_t>(std::max(records.record_count, 0));
  records.record_count = static_cast<std::int32_t>(records.slots.drop_marked(count, deleted_mark));
}

void order_records(std::size_t key_offset, SortOrder order) {
  std::size_t count = static_cast<std::size_t>(std::max(records.record_count, 0));
  records.slots.sort(count, key_offset, order);
}

void sort_store(std::size_t key_offset, SortOrder order) {
  drop_deleted_records();
  if (records.record_count != 1) order_records(key_offset, order);
}

void name_current_file(std::string path) {
  records.current_file_name = std::move(path);
  records.current_file = CurrentFile::as_named;
}

std::string_view record_line(std::int32_t slot) {
  if (slot < 0) return {};
  return records.slots.line(static_cast<std::size_t>(slot));
}

void set_record_line(std::int32_t slot, std::string_view line) {
  // The capacity is itself a valid slot, so the test is > and not >=.
  if (slot < 0 || slot > records.record_capacity) return;
  records.slots.assign(static_cast<std::size_t>(slot), line);
}

void write_field(std::string& line, int first_column, std::string_view text) {
  auto start = static_cast<std::size_t>(first_column - 1);
  if (start >= line.size()) return;
  // Text past the line's end is cut: "12345" written at column 73 of a 75-character line leaves
  // only "123".
  std::size_t count = std::min(text.size(), line.size() - start);
  line.replace(start, count, text.substr(0, count));
}

std::string_view field_text(std::string_view line, Field field) {
  auto start = static_cast<std::size_t>(field.first_column - 1);
  if (start >= line.size()) return {};
  return line.substr(start, static_cast<std::size_t>(field.width));
}

std::string_view without_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // Nothing but blanks: substr would throw on a start of npos.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace store
