#pragma once
// Rows of named columns in CSV, JSON or JSON Lines, written as the records are: for the
// subcommands that print more than a record's fields, or other things than records.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/record_text.h"

namespace interchange {

enum class CellKind { text, number, none };

struct Cell {
  CellKind kind = CellKind::none;
  std::string_view text;  // CP437, for CellKind::text
  std::int64_t number = 0;
};

inline Cell text_cell(std::string_view cp437) {
  return {CellKind::text, cp437, 0};
}
inline Cell number_cell(std::int64_t number) {
  return {CellKind::number, {}, number};
}
// A page as the records' formats give it.
Cell page_cell(const PageValue& page);

class RowWriter {
 public:
  // Format::text is not one of its formats.
  RowWriter(Format format, std::vector<std::string> columns, std::string& out)
      : format_(format), columns_(std::move(columns)), out_(out) {}
  void begin();
  void add(const std::vector<Cell>& row);
  void end();

 private:
  Format format_;
  std::vector<std::string> columns_;
  std::string& out_;
  std::size_t written_ = 0;
};

}  // namespace interchange
