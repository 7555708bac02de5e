/*
 * Keeps an index file's bytes whole while records are added to it. hold_index reads them, hands on
 * each record and notes where the text after the last line end starts; write_held_index relies on
 * that place afterwards, so it must be given the same HeldIndex.
 */
#include "interchange/held_index.h"

#include <string_view>

#include "interchange/command_parts.h"
#include "interchange/files.h"
#include "interchange/index_lines.h"

namespace interchange {

std::string hold_index(const std::string& index, HeldIndex& held, RecordsAdded& records) {
  std::string failure = read_whole_input(index, held.bytes);
  if (!failure.empty()) return failure;
  held.unended_from = each_record(held.bytes, [&](std::string_view line) { records.hold(line); });
  if (held.unended_from < held.bytes.size()) {
    records.hold(std::string_view(held.bytes).substr(held.unended_from));
  }
  return "";
}

void write_held_index(const HeldIndex& held) {
  write_output(held.bytes);
  // For the bytes "A\r\nB" unended_from is 3 of 4; without this line end the next record written
  // would join B.
  if (held.unended_from < held.bytes.size()) write_output("\r\n");
}

std::string report_of(const std::string& file, const FileAdded& added) {
  std::string report = file + ": " + count_of(added.records, "record", "records") + " added";
  if (added.likely_duplicates > 0) {
    report += ", " + count_of(added.likely_duplicates, "of them likely a duplicate",
                              "of them likely duplicates");
  }
  return report;
}

}  // namespace interchange
