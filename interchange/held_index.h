#pragma once
// An index file held whole, as merge and import --append add records to it: its records handed
// to the rule of what it lacks, and its bytes written back as they are (a last line without a
// line end included, then ended), so that adding never loses anything of it.

#include <cstddef>
#include <string>

#include "interchange/adding.h"

namespace interchange {

struct HeldIndex {
  std::string bytes;
  std::size_t unended_from = 0;  // where the text after the last line end starts
};

// Reads INDEX whole and hands each of its records to `records`: the error, or "". Throws
// std::bad_alloc when it does not fit in memory.
std::string hold_index(const std::string& index, HeldIndex& held, RecordsAdded& records);

// The held bytes to the command's output, with a line end after a last line that had none.
void write_held_index(const HeldIndex& held);

// How many records a file gave that the index lacked, and how many of them are likely the
// same recipe as one before them.
struct FileAdded {
  std::size_t records = 0;
  std::size_t likely_duplicates = 0;
};

// "FILE: 3 records added, 1 of them likely a duplicate".
std::string report_of(const std::string& file, const FileAdded& added);

}  // namespace interchange
