// A file of any bytes read through the channels as the program reads its configuration and
// its index: some fields first, then perhaps the line loader on the rest, line by line or
// into one block as the store takes it. Both must agree with the plain rules, and no field
// is longer than 256 characters.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/runtime.h"
#include "app/runtime/block_load.h"
#include "fuzz/fuzz_check.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "tests/support/plain_lines.h"

namespace {

constexpr int channel = 4;
constexpr std::size_t max_field_length = 256;

// One file for the whole run, written afresh for each input.
class ScratchFile {
 public:
  ScratchFile() {
    char name[] = "/tmp/kelmar-fuzz-XXXXXX";
    int handle = ::mkstemp(name);
    fuzz::require(handle >= 0, "a scratch file can be made");
    ::close(handle);
    path_ = name;
  }
  ~ScratchFile() { std::remove(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& write(std::string_view bytes) const {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    fuzz::require(file != nullptr, "the scratch file opens");
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    fuzz::require(std::fclose(file) == 0 && written, "the scratch file is written");
    return path_;
  }

 private:
  std::string path_;
};

// The field reader's rules over the bytes still unread, which it takes the field from: no
// more of them than a loader's line of 261 characters and its line end.
std::string plain_field(std::string_view& unread) {
  constexpr std::size_t most_bytes_a_field_takes = 263;
  std::string_view rest = unread.substr(0, most_bytes_a_field_takes);
  auto delimiter_at = [&rest](std::size_t from) {
    std::size_t at = rest.find_first_of(",\n", from);
    return at == std::string_view::npos ? rest.size() : at;
  };
  std::string field;
  std::size_t next = 0;
  if (!rest.empty() && rest.front() == '"') {
    std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) close = rest.size();
    field = rest.substr(1, close - 1);
    next = delimiter_at(std::min(close + 1, rest.size()));
  } else {
    next = delimiter_at(0);
    field = rest.substr(0, next);
    if (next < rest.size() && rest[next] == '\n' && !field.empty() && field.back() == '\r') {
      field.pop_back();
    }
  }
  unread.remove_prefix(std::min(next + 1, rest.size()));
  if (field.size() > max_field_length) field.resize(max_field_length);
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFile scratch;
  static platform::Machine machine(platform::Options{}, platform::make_headless_backend());
  FuzzedDataProvider input(data, size);
  bool then_load = input.ConsumeBool();
  bool input_takes_block = input.ConsumeBool();
  int fields = input.ConsumeIntegralInRange(0, 3);
  std::int64_t max_lines = input.ConsumeBool() ? input.ConsumeIntegralInRange<std::int64_t>(0, 8)
                                               : std::int64_t{1} << 20;
  std::string bytes = input.ConsumeRemainingBytesAsString();

  fuzz::require(runtime::open_file(channel, scratch.write(bytes), runtime::FileMode::input).ok(),
                "the scratch file opens as a channel");
  std::string_view rest = bytes;
  auto check_next_field = [&rest] {
    std::string read = runtime::read_field(channel);
    fuzz::require(read.size() <= max_field_length, "a field keeps at most 256 characters");
    fuzz::require(read == plain_field(rest), "the field is that of the plain rules");
  };
  if (then_load) {
    for (int field = 0; field < fields; ++field) check_next_field();
    testing_support::CollectedLines line_sink;
    testing_support::CollectedBlockLines block_sink;
    bool into_block = input_takes_block;
    runtime::LineLoad load = into_block
                                 ? runtime::load_lines_into_block(channel, max_lines, block_sink)
                                 : runtime::load_lines(channel, max_lines, line_sink);
    const std::vector<std::string>& lines = into_block ? block_sink.lines : line_sink.lines;
    std::int64_t expected_bytes = into_block ? block_sink.expected_bytes : line_sink.expected_bytes;
    if (into_block && block_sink.blocks_taken > 0) {
      fuzz::require(block_sink.pieces_inside_block, "every piece lies in the block");
      fuzz::require(block_sink.block_size == block_sink.bytes_needed(),
                    "the block keeps what the lines need");
    }
    fuzz::require(load.status.ok(), "the scratch file reads");
    fuzz::require(expected_bytes == static_cast<std::int64_t>(rest.size()),
                  "the sink expects the bytes the fields left");
    fuzz::require(lines == testing_support::plain_lines(rest, max_lines),
                  "the lines are those of the plain rules on what the fields left");
    fuzz::require(load.count == static_cast<std::int64_t>(lines.size()),
                  "the count is the lines stored");
  } else {
    // Every field to the end of the file, and one past it, which comes out empty.
    while (!rest.empty()) check_next_field();
    check_next_field();
  }
  fuzz::require(runtime::close_file(channel).ok(), "the channel closes");
  return 0;
}
