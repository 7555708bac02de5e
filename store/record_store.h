#pragma once
// The record store: the one place where the collection lives while the program runs.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/record_lines.h"

namespace store {

// A record line: 75 characters with fixed columns, counted from 1.
inline constexpr int record_length = 75;

struct Field {
  int first_column;
  int width;
};
inline constexpr Field recipe_field{1, 28};
inline constexpr Field category_field{30, 16};
inline constexpr Field source_field{47, 25};
inline constexpr Field page_field{73, 3};

// Written over column 1 of a record that Modify deletes; Sort removes such records.
inline constexpr char deleted_mark = static_cast<char>(251);

enum class CurrentFile { default_index, as_named };

struct RecordStore {
  // Slot k holds the record with file number k + 1. Slots at and after the count are ignored
  // and may hold old texts; a slot never written reads as "".
  RecordLines slots;
  std::int32_t record_count = 0;
  // The highest slot index: the store holds at most capacity + 1 records.
  std::int32_t record_capacity = 0;
  bool modified = false;
  // The full path last returned by the file selector of Read or Write ("" after a Clear).
  std::string current_file_name;
  // Until a file selector or a Clear names the current file, the records are those of the
  // default index.
  CurrentFile current_file = CurrentFile::default_index;
  // The file whose last lines did not fit in the slots when it was loaded ("" when none):
  // writing over it would drop them.
  std::string cut_file;
};

extern RecordStore records;

// Create: the capacity from the free-memory figure, no records, the modified flag off.
void create_store(std::int64_t free_memory_bytes);

// Empty: no records, the slots made again with the same capacity; the modified flag is kept,
// and no file is cut short any more.
void empty_store();

// The capacity for a free-memory figure: the 75-byte record lines that fit, minus one.
std::int32_t capacity_for(std::int64_t free_memory_bytes);

// Compact: the records without the deleted mark close up in their old order and the count
// becomes theirs.
void drop_deleted_records();

// Reorder: records 0 .. count - 1 by their characters from key_offset to the line's end (see
// RecordLines::sort).
void order_records(std::size_t key_offset, SortOrder order);

// Sort: the records with the deleted mark dropped, then the rest reordered (a single record
// stays as it is).
void sort_store(std::size_t key_offset, SortOrder order);

// The current file name as a file selector or a Clear leaves it.
void name_current_file(std::string path);

std::string_view record_line(std::int32_t slot);
void set_record_line(std::int32_t slot, std::string_view line);

// Writes text over a line from a column (counted from 1); the line never grows.
void write_field(std::string& line, int first_column, std::string_view text);

// The characters of a field as they stand in a line (fewer when the line is shorter).
std::string_view field_text(std::string_view line, Field field);

// A text without its leading and trailing blanks (a page shown or printed without them).
std::string_view without_blanks(std::string_view text);

}  // namespace store
