/*
 * Builds the text of a table in the caller's string, row by row. begin writes what precedes the
 * rows (a header line for CSV, an opening bracket for JSON, nothing for JSON Lines), add writes
 * one row and end closes the JSON array, so they are called in that order. The count of rows
 * written tells add and end where JSON needs a comma or a line break.
 */
#include "interchange/rows.h"

namespace interchange {

Cell page_cell(const PageValue& page) {
  switch (page.kind) {
    case PageKind::number:
      return number_cell(page.number);
    case PageKind::text:
      return text_cell(page.text);
    case PageKind::none:
      break;
  }
  return {};
}

void RowWriter::begin() {
  if (format_ == Format::csv) {
    for (std::size_t column = 0; column < columns_.size(); ++column) {
      if (column > 0) out_.push_back(',');
      out_.append(columns_[column]);
    }
    out_.append("\r\n");
  }
  if (format_ == Format::json) out_.append("[");
}

void RowWriter::add(const std::vector<Cell>& row) {
  if (format_ == Format::csv) {
    for (std::size_t column = 0; column < row.size(); ++column) {
      if (column > 0) out_.push_back(',');
      const Cell& cell = row[column];
      // A cell of kind none passes neither test and leaves its CSV field empty.
      if (cell.kind == CellKind::text) append_csv_field(out_, cell.text);
      if (cell.kind == CellKind::number) out_.append(std::to_string(cell.number));
    }
    out_.append("\r\n");
  } else {
    if (format_ == Format::json) out_.append(written_ == 0 ? "\n" : ",\n");
    out_.push_back('{');
    for (std::size_t column = 0; column < row.size(); ++column) {
      if (column > 0) out_.push_back(',');
      out_.push_back('"');
      // Keys are taken by position, so a row may hold no more cells than there are columns.
      out_.append(columns_[column]);
      out_.append("\":");
      const Cell& cell = row[column];
      if (cell.kind == CellKind::text) append_json_string(out_, cell.text);
      if (cell.kind == CellKind::number) out_.append(std::to_string(cell.number));
      if (cell.kind == CellKind::none) out_.append("null");
    }
    out_.push_back('}');
    if (format_ == Format::jsonl) out_.push_back('\n');
  }
  ++written_;
}

void RowWriter::end() {
  if (format_ == Format::json) out_.append(written_ == 0 ? "]\n" : "\n]\n");
}

}  // namespace interchange
