#pragma once
// The readers of the formats that records are imported from: CSV (csv_reader.cpp, on libcsv),
// JSON and JSON Lines (json_readers.cpp, on nlohmann-json).
// Each reads the whole input and hands every record or problem to the builder, with the line
// (and for JSON the column) where it starts.

#include <string_view>

#include "interchange/record_text.h"

namespace interchange {

// RFC 4180 CSV with the header row recipe,category,source,page,deleted (in any order); a
// UTF-8 byte order mark and LF or CR LF line ends are taken.
void read_csv(std::string_view input, IndexBuilder& builder);
// A JSON array of record objects (or one record object).
void read_json(std::string_view input, IndexBuilder& builder);
// One record object a line; blank lines are skipped.
void read_json_lines(std::string_view input, IndexBuilder& builder);

}  // namespace interchange
