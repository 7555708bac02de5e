// kelmar dupes: the groups of records that are likely the same recipe, in the order of their
// first records, each record with its file number.

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "charset/conversion.h"
#include "interchange/command_parts.h"
#include "interchange/commands.h"
#include "interchange/files.h"
#include "interchange/folding.h"
#include "interchange/rows.h"

namespace interchange {
namespace {

using Group = std::vector<std::size_t>;  // slots, in order

// Buckets slots by likely_same_key in one pass. Slots are added in rising order, so each group is
// already sorted and its front is its first record. Records with an empty key join no group, or
// all of them would count as one recipe.
std::vector<Group> likely_same_groups(const store::RecordLines& lines) {
  std::unordered_map<std::string, Group> by_key;
  for (std::size_t slot = 0; slot < lines.size(); ++slot) {
    std::string key = likely_same_key(lines.line(slot));
    if (!key.empty()) by_key[std::move(key)].push_back(slot);
  }
  std::vector<Group> groups;
  for (auto& [key, slots] : by_key) {
    // A key held by a single slot is no duplicate, so every group returned has at least two slots
    // and front() in the sort below has an element to read.
    if (slots.size() > 1) groups.push_back(std::move(slots));
  }
  // The map gives its keys in no set order. A slot has one key and so sits in one group, which
  // means no two fronts are equal and the order is fully settled.
  std::sort(groups.begin(), groups.end(),
            [](const Group& one, const Group& other) { return one.front() < other.front(); });
  return groups;
}

// Aligned text: each record line after its file number, a blank line between the groups.
void write_text(const std::vector<Group>& groups, const store::RecordLines& lines,
                std::string& out) {
  for (std::size_t group = 0; group < groups.size(); ++group) {
    if (group > 0) out.push_back('\n');
    for (std::size_t slot : groups[group]) {
      std::string number = "File #" + std::to_string(slot + 1);
      // Pads to 14 columns but keeps at least one blank: "File #7" gains seven, while "File
      // #12345678" already fills 14 and grows to 15.
      number.resize(std::max<std::size_t>(number.size() + 1, 14), ' ');
      out.append(number);
      std::string_view line = lines.line(slot);
      // For a line of blanks alone, find_last_not_of gives npos, and adding 1 wraps it to 0, so
      // nothing is appended.
      charset::append_utf8_of_cp437(out, line.substr(0, line.find_last_not_of(' ') + 1));
      out.push_back('\n');
    }
  }
}

// Groups become a numbered column instead of blank lines. Both numbers count from 1, so slot 0 in
// the first group is written as group 1, file 1.
void write_rows(Format format, const std::vector<Group>& groups, const store::RecordLines& lines,
                std::string& out) {
  RowWriter writer(format, {"group", "file", "recipe", "category", "source", "page"}, out);
  writer.begin();
  for (std::size_t group = 0; group < groups.size(); ++group) {
    for (std::size_t slot : groups[group]) {
      LineFields fields = fields_of(lines.line(slot));
      writer.add({number_cell(static_cast<std::int64_t>(group + 1)),
                  number_cell(static_cast<std::int64_t>(slot + 1)), text_cell(fields.recipe),
                  text_cell(fields.category), text_cell(fields.source), page_cell(fields.page)});
    }
  }
  writer.end();
}

}  // namespace

int list_dupes(const std::string& format_name, const std::string& index) {
  HoldingSink held;
  std::string failure = hold_index_lines(index, held);
  if (!failure.empty()) {
    say("dupes", index + ": " + failure);
    return exit_trouble;
  }
  // Groups hold only slot numbers, so they mean something only beside held.lines, which both
  // writers read again.
  std::vector<Group> groups = likely_same_groups(held.lines);
  open_output("");
  OutputBlocks output;
  Format format = listing_format(format_name);
  if (format == Format::text) {
    write_text(groups, held.lines, output.text());
  } else {
    write_rows(format, groups, held.lines, output.text());
  }
  // Must come before the exit code is chosen, since write failures are kept until the output is
  // finished.
  failure = output.finish();
  if (!failure.empty()) {
    say("dupes", "standard output: " + failure);
    return exit_trouble;
  }
  // Finding no duplicates has an exit code of its own, apart from trouble.
  return groups.empty() ? exit_refused : exit_done;
}

}  // namespace interchange
