#pragma once
// The input of import as its readers take it, and the problems they met as import tells them.

#include <cstddef>
#include <string>

#include "interchange/readers.h"
#include "interchange/record_text.h"

namespace interchange {

// The input opened with open_input, a block at a time: a failure to read ends it and is kept.
class ImportInput : public InputBlocks {
 public:
  std::size_t read(char* into, std::size_t room) override;
  std::size_t expected_bytes() const override;
  std::string failure;
};

// The records of the input in the format, into the builder (JSON is read whole, CSV as it
// comes); throws std::bad_alloc when they do not fit in memory.
void read_records(Format format, InputBlocks& input, IndexBuilder& builder);

// Each problem on standard error as "kelmar import: IN:LINE: ...", and how many more there were.
void tell_problems(const std::string& shown_in, const IndexBuilder& builder);

}  // namespace interchange
