#pragma once
// The readers of the formats that records are imported from: CSV (csv_reader.cpp, a reader of
// its own that holds no field whole), JSON and JSON Lines (json_readers.cpp, on nlohmann-json).
// Each hands every record or problem to the builder, with the line (and for JSON the column)
// where it starts.

#include <cstddef>
#include <string_view>

#include "interchange/record_text.h"

namespace interchange {

// Where a reader takes its input from, a block at a time.
class InputBlocks {
 public:
  virtual ~InputBlocks() = default;
  // Reads at most `room` bytes into `into`: how many, 0 at the end of the input.
  virtual std::size_t read(char* into, std::size_t room) = 0;
  // How many bytes the whole input holds, where that is known before it is read; else 0.
  virtual std::size_t expected_bytes() const { return 0; }
};

// A text in memory as input.
class TextInput : public InputBlocks {
 public:
  explicit TextInput(std::string_view text) : rest_(text) {}
  std::size_t read(char* into, std::size_t room) override;

 private:
  std::string_view rest_;
};

// RFC 4180 CSV with the header row recipe,category,source,page,deleted (in any order and any
// case, deleted optional, empty columns after them); a UTF-8 byte order mark and LF or CR LF
// line ends are taken. It is read as it comes, in parts parsed on several threads; a part
// that runs out of memory ends the reading with std::bad_alloc once every thread has ended.
void read_csv(InputBlocks& input, IndexBuilder& builder);
// A JSON array of record objects (or one record object).
void read_json(std::string_view input, IndexBuilder& builder);
// One record object a line, read a line at a time; blank lines are skipped.
void read_json_lines(InputBlocks& input, IndexBuilder& builder);

}  // namespace interchange
