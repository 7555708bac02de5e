// Random bytes cut into blocks of sizes taken from the input: the splitter must give the same
// lines as the plain rules over the whole file, wherever the cuts fall.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/files/line_splitter.h"
#include "tests/support/plain_lines.h"

namespace {

// Limits of four kinds: tiny ones with -1 and 0 among them, small ones that a short input can
// still reach, one just past the largest signed 32-bit number, and any 64-bit value down to the
// most negative.
std::int64_t choose_max_lines(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return input.ConsumeIntegralInRange<std::int64_t>(-1, 8);
    case 1:
      return input.ConsumeIntegralInRange<std::int64_t>(9, 100);
    case 2:
      return std::int64_t{1} << 31;
    default:
      return input.ConsumeIntegralInRange<std::int64_t>(std::numeric_limits<std::int64_t>::min(),
                                                        std::numeric_limits<std::int64_t>::max());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::int64_t max_lines = choose_max_lines(input);
  // One to eight sizes, used in turn and then from the first again: sizes 3 and 5 cut the bytes
  // after 3, 8, 11 and 16.
  std::vector<std::size_t> block_sizes(input.ConsumeIntegralInRange<std::size_t>(1, 8));
  for (std::size_t& block_size : block_sizes) {
    block_size = input.ConsumeIntegralInRange<std::size_t>(1, 600);
  }
  std::string bytes = input.ConsumeRemainingBytesAsString();

  platform::files::LineSplitter splitter(max_lines);
  testing_support::CollectedLines sink;
  std::string_view rest = bytes;
  for (std::size_t block = 0; !rest.empty(); ++block) {
    std::size_t block_size = std::min(block_sizes[block % block_sizes.size()], rest.size());
    bool more = splitter.feed(rest.substr(0, block_size), sink);
    rest.remove_prefix(block_size);
    // The return value and full() must agree after every block, not just at the end, because the
    // loop relies on it to stop feeding.
    fuzz::require(more == !splitter.full(), "feed says more exactly while there is room");
    fuzz::require(splitter.count() == static_cast<std::int64_t>(sink.lines.size()),
                  "count is the lines given to the sink");
    if (!more) break;
  }
  // The plain rules see the whole input even when the loop stopped early, so the limit alone must
  // account for the lines left out. No call marks the end of the stream: the sink must be complete
  // after the last feed.
  std::vector<std::string> plain = testing_support::plain_lines(bytes, max_lines);
  fuzz::require(sink.lines == plain, "the lines are those of the plain rules");

  // The same bytes read into one block that grows by the same cuts.
  platform::files::BlockSplitter block_splitter(max_lines);
  testing_support::CollectedBlockLines block_sink;
  std::size_t filled = 0;
  for (std::size_t block = 0; filled < bytes.size() && !block_splitter.full(); ++block) {
    // Here filled is the total so far, not the size of a cut: with sizes 3 and 5 the scans are
    // given 3 bytes and then 8, both from the start of the block.
    filled = std::min(filled + block_sizes[block % block_sizes.size()], bytes.size());
    block_splitter.scan(bytes.data(), filled, block_sink);
    fuzz::require(block_splitter.count() == static_cast<std::int64_t>(block_sink.pieces.size()),
                  "count is the pieces given to the sink");
  }
  std::vector<std::string> from_block;
  for (const runtime::LinePiece& piece : block_sink.pieces) {
    // Pieces are offsets into the block, not copies, so each is checked against the bytes read
    // before a string is built from it.
    fuzz::require(piece.offset + piece.length <= filled, "a piece lies in the bytes read");
    from_block.emplace_back(bytes.data() + piece.offset, piece.length);
  }
  // Both splitters are held to the same list, and so to each other.
  fuzz::require(from_block == plain, "the pieces in the block are the plain rules' lines");
  return 0;
}
