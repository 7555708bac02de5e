// Random input to the readers of import in each format: nothing may crash, and whatever is
// taken must give index lines of 75 characters that export and import give back unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "interchange/readers.h"
#include "interchange/record_text.h"

namespace {

using interchange::Format;

void read_as(Format format, std::string_view text, interchange::IndexBuilder& builder) {
  if (format == Format::json) {
    interchange::read_json(text, builder);
  } else if (format == Format::jsonl) {
    interchange::TextInput input(text);
    interchange::read_json_lines(input, builder);
  } else {
    interchange::TextInput input(text);
    interchange::read_csv(input, builder);
  }
}

// The pieces are compared as one text, so that where a builder cuts them makes no difference to
// the checks.
std::string joined(interchange::IndexBuilder& builder) {
  std::string index;
  for (const std::string& piece : builder.index_pieces()) index += piece;
  return index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks one of three formats and is left out of the text: a 7 gives 7 % 3 = 1.
  const Format format = static_cast<Format>(data[0] % 3);
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  interchange::IndexBuilder first;
  read_as(format, text, first);
  // Only input taken without a problem has to survive the round trip; for refused input, not
  // crashing is enough.
  if (first.problem_count() > 0) return 0;
  const std::string index = joined(first);
  // With its CR LF a line takes 77 bytes, so two records make 154. Checked before the loop below,
  // which steps by 77 and looks at offset 75 of each line, and so needs whole lines.
  fuzz::require(index.size() == first.record_count() * 77, "an index line is 75 characters");

  std::string exported;
  interchange::RecordWriter writer(format, exported);
  writer.begin();
  for (std::size_t at = 0; at < index.size(); at += 77) {
    fuzz::require(index.compare(at + 75, 2, "\r\n") == 0, "each line ends in CR LF");
    writer.add(std::string_view(index).substr(at, 75));
  }
  writer.end();
  interchange::IndexBuilder again;
  // The export is read in the format it was written in, into a fresh builder, so that nothing of
  // the first reading can hide a loss.
  read_as(format, exported, again);
  fuzz::require(again.problem_count() == 0, "an export is taken back");
  fuzz::require(joined(again) == index, "an export comes back byte for byte");
  return 0;
}
