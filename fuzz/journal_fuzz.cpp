// Any bytes read as a journal: never a crash, and whatever is read back as changes is exactly
// what writing those changes again gives, so that a journal recovered and carried into the
// next one says the same.
//
// The same bytes also describe a store and a run of changes, written as a journal with its
// checksums (which random bytes would almost never pass) and replayed: the store never takes a
// line no command writes, and the lines kept aside without the store they began from hold
// every record the replay on that store typed.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/journal/journal_format.h"
#include "store/journal_replay.h"
#include "store/record_store.h"

namespace {

using namespace platform::journal;
using runtime::JournalChange;
using runtime::JournalChangeKind;

constexpr std::int32_t most_records = 40;

void parse_as_given(std::string_view bytes) {
  ParsedJournal parsed = parse_journal(bytes);
  if (parsed.reading == Reading::not_a_journal || parsed.reading == Reading::newer_version) {
    fuzz::require(parsed.changes.empty(), "changes read from what is no journal");
    return;
  }
  std::string again = encode_opening() + encode_header(parsed.identity);
  for (const JournalChange& change : parsed.changes) again += encode_change(change);
  ParsedJournal reparsed = parse_journal(again);
  fuzz::require(reparsed.reading == Reading::whole, "a journal written again is not whole");
  fuzz::require(reparsed.identity == parsed.identity, "the header changed when written again");
  fuzz::require(reparsed.changes == parsed.changes, "the changes changed when written again");
}

// A record line as typed, or any text, since a loaded line may hold anything.
std::string some_line(FuzzedDataProvider& data, std::size_t longest) {
  std::string line = data.ConsumeRandomLengthString(longest);
  if (data.ConsumeBool()) line.resize(store::record_length, ' ');
  if (data.ConsumeBool() && !line.empty()) line[0] = store::deleted_mark;
  return line;
}

JournalChange some_change(FuzzedDataProvider& data) {
  JournalChange change;
  switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0:
    case 1:
      change.kind = JournalChangeKind::put;
      change.slot = data.ConsumeIntegralInRange<std::int32_t>(-1, most_records + 2);
      change.record_count = data.ConsumeIntegralInRange<std::int32_t>(-1, most_records + 2);
      change.line = some_line(data, 300);
      break;
    case 2:
      change.kind = JournalChangeKind::sort;
      change.key_offset = data.PickValueInArray<std::uint32_t>({0, 29, 46, 3, 80});
      change.order =
          data.ConsumeBool() ? runtime::JournalOrder::ascending : runtime::JournalOrder::descending;
      break;
    default:
      change.kind = JournalChangeKind::clear;
      break;
  }
  return change;
}

std::vector<std::string> live_lines_held() {
  std::vector<std::string> lines;
  for (std::int32_t slot = 0; slot < store::records.record_count; ++slot) {
    std::string_view line = store::record_line(slot);
    if (!line.empty() && line.front() != store::deleted_mark) lines.emplace_back(line);
  }
  return lines;
}

// The lines of `all` left once each of `taken` has been taken out of it once.
std::vector<std::string> without(std::vector<std::string> all, std::vector<std::string> taken) {
  std::sort(all.begin(), all.end());
  std::sort(taken.begin(), taken.end());
  std::vector<std::string> left;
  std::set_difference(all.begin(), all.end(), taken.begin(), taken.end(), std::back_inserter(left));
  return left;
}

void replay_as_written(FuzzedDataProvider& data) {
  store::create_store(std::int64_t{store::record_length} * most_records);
  std::vector<std::string> base(data.ConsumeIntegralInRange<std::size_t>(0, 6));
  for (std::size_t slot = 0; slot < base.size(); ++slot) {
    // As a load gives it: no LF, at most a piece long.
    base[slot] = some_line(data, store::RecordLines::longest_loaded_piece);
    std::replace(base[slot].begin(), base[slot].end(), '\n', ' ');
    store::set_record_line(static_cast<std::int32_t>(slot), base[slot]);
  }
  store::records.record_count = static_cast<std::int32_t>(base.size());

  std::vector<JournalChange> changes;
  std::string bytes = encode_opening() + encode_header({"/home/ann/kelmar.idx"});
  while (data.remaining_bytes() > 0 && changes.size() < 64) {
    changes.push_back(some_change(data));
    bytes += encode_change(changes.back());
  }
  ParsedJournal parsed = parse_journal(bytes);
  // A put of a negative slot or count cannot even be read: the reading stops there.
  fuzz::require(parsed.changes.size() <= changes.size() &&
                    std::equal(parsed.changes.begin(), parsed.changes.end(), changes.begin()),
                "the changes read are not those written");

  const std::size_t made = store::replay_changes(parsed.changes);
  fuzz::require(made <= parsed.changes.size(), "more changes made than read");
  fuzz::require(store::records.record_count <= store::records.record_capacity + 1,
                "more records than the store holds");
  for (std::int32_t slot = 0; slot < store::records.record_count; ++slot) {
    std::string_view line = store::record_line(slot);
    fuzz::require(line.find('\n') == std::string_view::npos, "a line end inside a record");
    fuzz::require(line.size() <= store::RecordLines::longest_loaded_piece, "a record too long");
  }

  std::span<const JournalChange> replayed(parsed.changes.data(), made);
  store::WrittenLines written = store::lines_written(replayed);
  fuzz::require(written.changes_read == made,
                "the lines kept aside stop elsewhere than the replay on the store");
  for (const std::string& line : written.lines) {
    fuzz::require(line.find('\n') == std::string::npos, "a line end in a line kept aside");
    fuzz::require(!line.empty() && line.front() != store::deleted_mark, "a dead line kept aside");
  }
  std::vector<std::string> typed = without(live_lines_held(), base);
  fuzz::require(without(typed, written.lines).empty(),
                "a record typed on the store is missing from the lines kept aside");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  parse_as_given(std::string_view(reinterpret_cast<const char*>(data), size));
  FuzzedDataProvider described(data, size);
  replay_as_written(described);
  return 0;
}
