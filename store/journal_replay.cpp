#include "store/journal_replay.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "store/record_store.h"

namespace store {
namespace {

using runtime::JournalChange;
using runtime::JournalChangeKind;

// The record count before a change, as far as it is known: exactly on the store, between
// bounds where the records the journal began from are not known.
struct CountBefore {
  std::int64_t least = 0;
  std::int64_t most = 0;
};

// Where a line with no line end of its own may stand: a record line is typed at 75 characters
// and never grows past that, or past the loaded line it is typed over, whose characters (a
// lone CR among them) Modify keeps where they stand. A line whose predecessor is not known may
// be anything a load gives.
bool could_be_typed(std::string_view line, std::optional<std::string_view> replaced) {
  if (line.find('\n') != std::string_view::npos) return false;
  if (!replaced) return line.size() <= RecordLines::longest_loaded_piece;
  if (line.size() > std::max(static_cast<std::size_t>(record_length), replaced->size())) {
    return false;
  }
  for (std::size_t at = line.find('\r'); at != std::string_view::npos;
       at = line.find('\r', at + 1)) {
    if (at >= replaced->size() || (*replaced)[at] != '\r') return false;
  }
  return true;
}

// Input adds a record after the last one; Modify writes one the store holds.
bool could_be_put(const JournalChange& put, CountBefore before,
                  std::optional<std::string_view> replaced) {
  const std::int64_t most_records = std::int64_t{records.record_capacity} + 1;
  const std::int64_t count = put.record_count;
  const std::int64_t slot = put.slot;
  if (slot < 0 || slot >= count || count > most_records) return false;
  if (count < before.least || count > before.most + 1) return false;
  if (count > before.least && slot < before.least) return false;
  return could_be_typed(put.line, replaced);
}

// Sort orders on the first column of one of the fields it offers.
bool could_be_sorted(const JournalChange& sort) {
  constexpr std::array<Field, 3> keys = {recipe_field, category_field, source_field};
  return std::any_of(keys.begin(), keys.end(), [&](const Field& field) {
    return sort.key_offset == static_cast<std::uint32_t>(field.first_column - 1);
  });
}

SortOrder order_of(const JournalChange& sort) {
  return sort.order == runtime::JournalOrder::ascending ? SortOrder::ascending
                                                        : SortOrder::descending;
}

bool live(std::string_view line) {
  return !line.empty() && line.front() != deleted_mark;
}

}  // namespace

std::size_t replay_changes(std::span<const JournalChange> changes) {
  std::size_t made = 0;
  for (const JournalChange& change : changes) {
    switch (change.kind) {
      case JournalChangeKind::put: {
        CountBefore before{records.record_count, records.record_count};
        std::string_view replaced =
            change.slot < records.record_count ? record_line(change.slot) : std::string_view();
        if (!could_be_put(change, before, replaced)) return made;
        set_record_line(change.slot, change.line);
        records.record_count = change.record_count;
        break;
      }
      case JournalChangeKind::sort:
        if (!could_be_sorted(change)) return made;
        sort_store(change.key_offset, order_of(change));
        break;
      case JournalChangeKind::clear:
        empty_store();
        break;
    }
    ++made;
  }
  return made;
}

WrittenLines lines_written(std::span<const JournalChange> changes) {
  WrittenLines written;
  // The lines put since the last Sort or Clear, by slot: within that stretch a slot is one
  // record, so a put there replaces what an earlier one wrote.
  std::map<std::int32_t, std::string> stretch;
  auto close_stretch = [&] {
    for (auto& [slot, line] : stretch) {
      if (live(line)) written.lines.push_back(std::move(line));
    }
    stretch.clear();
  };
  CountBefore before{0, std::int64_t{records.record_capacity} + 1};
  for (const JournalChange& change : changes) {
    switch (change.kind) {
      case JournalChangeKind::put: {
        std::optional<std::string_view> replaced;
        if (auto earlier = stretch.find(change.slot); earlier != stretch.end()) {
          replaced = earlier->second;
        } else if (change.slot >= before.most) {
          replaced = std::string_view();
        }
        if (!could_be_put(change, before, replaced)) {
          close_stretch();
          return written;
        }
        stretch[change.slot] = change.line;
        before = {change.record_count, change.record_count};
        break;
      }
      case JournalChangeKind::sort:
        if (!could_be_sorted(change)) {
          close_stretch();
          return written;
        }
        close_stretch();
        before.least = 0;  // the deleted records are dropped
        break;
      case JournalChangeKind::clear:
        close_stretch();
        before = {0, 0};
        break;
    }
    ++written.changes_read;
  }
  close_stretch();
  return written;
}

}  // namespace store
