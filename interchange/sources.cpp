// kelmar sources: each source with the number of its recipes and its lowest and highest page,
// in Sort's order of the source; deleted records left out.

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "charset/conversion.h"
#include "interchange/command_parts.h"
#include "interchange/commands.h"
#include "interchange/files.h"
#include "interchange/rows.h"
#include "store/record_store.h"

namespace interchange {
namespace {

// The two pages are set together, so both hold a number or both are empty; empty means that no
// counted record had a page in digits.
struct SourceTally {
  std::size_t recipes = 0;
  std::optional<int> lowest_page;
  std::optional<int> highest_page;
};

// The page as a number: the column's digits, wherever Modify left them in it.
std::optional<int> page_number(const PageValue& page) {
  if (page.kind == PageKind::number) return page.number;
  if (page.kind != PageKind::text) return std::nullopt;
  std::string_view digits = store::without_blanks(page.text);
  // Only digits may remain, so a text such as "12a" counts as no page rather than as 12.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int number = 0;
  for (char digit : digits) number = number * 10 + (digit - '0');
  return number;
}

// Sources by their bytes, as Sort orders them.
using Tallies = std::map<std::string, SourceTally>;

// Copies the sources into the map as its keys, so the tallies do not depend on lines afterwards.
// std::string compares its characters as unsigned, which puts CP437's accented letters after the
// ASCII ones.
Tallies tallies_of(const store::RecordLines& lines) {
  Tallies tallies;
  for (std::size_t slot = 0; slot < lines.size(); ++slot) {
    LineFields fields = fields_of(lines.line(slot));
    // Skipped before the map is touched, so a source with deleted records alone gets no entry.
    if (fields.deleted) continue;
    SourceTally& tally = tallies[std::string(fields.source)];
    ++tally.recipes;
    std::optional<int> page = page_number(fields.page);
    if (!page) continue;
    // value_or lets the first page stand for both limits: pages 40, 12 and 55 give 40, 12, 12 as
    // the lowest and 40, 40, 55 as the highest.
    tally.lowest_page = std::min(tally.lowest_page.value_or(*page), *page);
    tally.highest_page = std::max(tally.highest_page.value_or(*page), *page);
  }
  return tallies;
}

std::string pages_text(const SourceTally& tally) {
  if (!tally.lowest_page) return "no page";
  if (*tally.lowest_page == *tally.highest_page)
    return "page " + std::to_string(*tally.lowest_page);
  return "pages " + std::to_string(*tally.lowest_page) + "-" + std::to_string(*tally.highest_page);
}

// Aligned text: the source in its column's width, then its recipes and pages.
void write_text(const Tallies& tallies, std::string& out) {
  for (const auto& [source, tally] : tallies) {
    std::string name = source;
    // Padded while still in CP437, where a character is one byte; in UTF-8 an accented letter
    // takes more, and the columns would shift. The max keeps a longer name from being cut.
    name.resize(std::max<std::size_t>(name.size(), store::source_field.width), ' ');
    charset::append_utf8_of_cp437(out, name);
    out += "  " + count_of(tally.recipes, "recipe", "recipes") + ", " + pages_text(tally) + "\n";
  }
}

void write_rows(Format format, const Tallies& tallies, std::string& out) {
  RowWriter writer(format, {"source", "recipes", "lowest_page", "highest_page"}, out);
  writer.begin();
  auto page = [](const std::optional<int>& number) {
    return number ? number_cell(*number) : Cell{};
  };
  for (const auto& [source, tally] : tallies) {
    // The text cell is only a view of the map's key, which outlives the call.
    writer.add({text_cell(source), number_cell(static_cast<std::int64_t>(tally.recipes)),
                page(tally.lowest_page), page(tally.highest_page)});
  }
  writer.end();
}

}  // namespace

int list_sources(const std::string& format_name, const std::string& index) {
  HoldingSink held;
  std::string failure = hold_index_lines(index, held);
  // The index is read before output is opened, so a failed read leaves standard output empty.
  if (!failure.empty()) {
    say("sources", index + ": " + failure);
    return exit_trouble;
  }
  Tallies tallies = tallies_of(held.lines);
  open_output("");
  OutputBlocks output;
  Format format = listing_format(format_name);
  if (format == Format::text) {
    write_text(tallies, output.text());
  } else {
    write_rows(format, tallies, output.text());
  }
  failure = output.finish();
  if (!failure.empty()) {
    say("sources", "standard output: " + failure);
    return exit_trouble;
  }
  // With no source to show, the output is still written and finished; the exit status tells the
  // difference.
  return tallies.empty() ? exit_refused : exit_done;
}

}  // namespace interchange
