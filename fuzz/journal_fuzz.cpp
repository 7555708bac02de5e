// Any bytes read as a journal: never a crash, and whatever is read back as changes is exactly
// what writing those changes again gives, so that a journal recovered and carried into the
// next one says the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/journal/journal_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::journal;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ParsedJournal parsed = parse_journal(bytes);
  if (parsed.reading == Reading::not_a_journal || parsed.reading == Reading::newer_version) {
    fuzz::require(parsed.changes.empty(), "changes read from what is no journal");
    return 0;
  }
  std::string again = encode_opening() + encode_header(parsed.identity);
  for (const runtime::JournalChange& change : parsed.changes) again += encode_change(change);
  ParsedJournal reparsed = parse_journal(again);
  fuzz::require(reparsed.reading == Reading::whole, "a journal written again is not whole");
  fuzz::require(reparsed.identity == parsed.identity, "the header changed when written again");
  fuzz::require(reparsed.changes == parsed.changes, "the changes changed when written again");
  return 0;
}
