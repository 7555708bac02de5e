// Random bytes as a printer stream, fed in pieces of sizes taken from the input: the printer
// must print the same pages as from the whole stream, and never place text off the paper.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/printer/escp_interpreter.h"

namespace {

using platform::printer::Page;
using platform::printer::PrintedText;

// Pages are compared by their number, their order and their texts alone.
bool same_pages(const std::vector<Page>& a, const std::vector<Page>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].texts != b[i].texts) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // With pieces this small a command of several bytes can be cut at any point; a size of 1 feeds
  // every byte alone.
  std::size_t piece_size = input.ConsumeIntegralInRange<std::size_t>(1, 64);
  std::string stream = input.ConsumeRemainingBytesAsString();

  std::vector<Page> whole = platform::printer::interpret(stream);
  platform::printer::EscpInterpreter interpreter;
  std::vector<Page> pieces;
  for (std::size_t at = 0; at < stream.size(); at += piece_size) {
    interpreter.feed(std::string_view(stream).substr(at, piece_size));
    // Taken after every feed rather than once at the end, so that emptying the interpreter in
    // midstream is tested too; the pages must still add up in order.
    for (Page& page : interpreter.take_pages()) pieces.push_back(std::move(page));
  }
  // Must come before the last take_pages, so that pages given up only at the end of the stream are
  // counted as well.
  interpreter.finish();
  for (Page& page : interpreter.take_pages()) pieces.push_back(std::move(page));
  fuzz::require(same_pages(whole, pieces), "pieces print as the whole stream does");

  for (const Page& page : whole) {
    for (const PrintedText& text : page.texts) {
      fuzz::require(!text.text.empty(), "no empty text");
      fuzz::require(text.pitch > 0, "every character has a width");
      // Only the start is held to the paper: the text's width is not added, so a text may begin
      // before the right edge and run past it.
      fuzz::require(text.x >= 0 && text.x < platform::printer::right_edge_units,
                    "text starts on the paper");
      // The bound is 22 inches in vertical units, itself excluded.
      fuzz::require(text.y >= 0 && text.y < 22 * platform::printer::vertical_units_per_inch,
                    "text lies within the longest page");
    }
  }
  return 0;
}
