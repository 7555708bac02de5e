// The CSV reader of import, on libcsv.

#include <csv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "interchange/reader_keys.h"
#include "interchange/readers.h"

namespace interchange {
namespace {

bool same_ignoring_case(std::string_view text, std::string_view lower_case) {
  return text.size() == lower_case.size() &&
         std::equal(text.begin(), text.end(), lower_case.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? static_cast<char>(x + 32) : x) == y;
         });
}

std::optional<bool> truth_of(std::string_view text) {
  if (text.empty() || same_ignoring_case(text, "false")) return false;
  if (same_ignoring_case(text, "true")) return true;
  return std::nullopt;
}

int no_blanks(unsigned char) {
  return 0;
}

// Where each key stands in the rows, as the header row gives it.
struct CsvLayout {
  std::size_t size = 0;
  std::array<std::size_t, key_count> place{};
};

class CsvReader {
 public:
  // A reader of a whole file, whose first row is the header.
  explicit CsvReader(IndexBuilder& builder) : CsvReader(builder, std::nullopt) {}
  // A reader of rows after a header read before.
  CsvReader(IndexBuilder& builder, std::optional<CsvLayout> layout) : builder_(builder) {
    if (layout) {
      header_seen_ = true;
      header_good_ = true;
      layout_ = *layout;
    }
    csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI);
    // Leading and trailing blanks are part of a field.
    csv_set_space_func(&parser_, no_blanks);
  }
  ~CsvReader() { csv_free(&parser_); }
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  bool header_good() const { return header_good_; }
  const CsvLayout& layout() const { return layout_; }

  // Reads rows from the text, whose first line is line `first_line` of the input.
  void read(std::string_view input, std::size_t first_line) {
    line_ = first_line - 1;
    // Fed a line at a time, so that the line each row starts on is known.
    std::size_t from = 0;
    while (from < input.size()) {
      const void* end = std::memchr(input.data() + from, '\n', input.size() - from);
      std::size_t next =
          end == nullptr
              ? input.size()
              : static_cast<std::size_t>(static_cast<const char*>(end) - input.data()) + 1;
      ++line_;
      // State 0: no row begun, so the next row starts on this line.
      if (parser_.pstate == 0) row_line_ = line_;
      std::size_t fed =
          csv_parse(&parser_, input.data() + from, next - from, on_field, on_row, this);
      if (fed != next - from) {
        if (csv_error(&parser_) == CSV_ENOMEM || csv_error(&parser_) == CSV_ETOOBIG) {
          builder_.problem(line_, 0, "a field too large to be held in memory");
          return;
        }
        builder_.problem(line_, 0,
                         "bad CSV: a quote inside an unquoted field, or text after a closing "
                         "quote");
        return;
      }
      from = next;
    }
    if (csv_fini(&parser_, on_field, on_row, this) != 0) {
      builder_.problem(row_line_, 0, "bad CSV: a quoted field is not closed");
    }
  }

 private:
  static void on_field(void* text, std::size_t length, void* self) {
    auto* reader = static_cast<CsvReader*>(self);
    if (reader->field_count_ == reader->fields_.size()) reader->fields_.emplace_back();
    std::string& field = reader->fields_[reader->field_count_++];
    if (text == nullptr) {
      field.clear();
    } else {
      field.assign(static_cast<const char*>(text), length);
    }
  }

  static void on_row(int, void* self) {
    auto* reader = static_cast<CsvReader*>(self);
    reader->take_row();
    reader->field_count_ = 0;
  }

  void take_header() {
    header_seen_ = true;
    std::array<bool, key_count> seen{};
    layout_.size = field_count_;
    bool good = true;
    for (std::size_t at = 0; at < field_count_; ++at) {
      std::optional<Key> key = key_of(fields_[at]);
      if (!key) {
        builder_.problem(row_line_, 0,
                         "the header names an unknown column \"" + fields_[at] +
                             "\" (the columns are recipe,category,source,page,deleted)");
        good = false;
        continue;
      }
      auto index = static_cast<std::size_t>(*key);
      if (seen[index]) {
        builder_.problem(row_line_, 0, "the header names " + fields_[at] + " twice");
        good = false;
      }
      seen[index] = true;
      layout_.place[index] = at;
    }
    std::string missing = missing_keys(seen);
    if (!missing.empty()) {
      builder_.problem(row_line_, 0, "a missing column: the header has no " + missing);
      good = false;
    }
    header_good_ = good;
  }

  std::string& field(Key key) { return fields_[layout_.place[static_cast<std::size_t>(key)]]; }

  void take_row() {
    if (!header_seen_) {
      take_header();
      return;
    }
    if (!header_good_) return;
    if (field_count_ != layout_.size) {
      builder_.problem(row_line_, 0,
                       std::string(field_count_ < layout_.size ? "a missing column: "
                                                               : "a row with more columns: ") +
                           std::to_string(field_count_) + " fields where the header has " +
                           std::to_string(layout_.size));
      return;
    }
    std::optional<bool> deleted = truth_of(field(Key::deleted));
    if (!deleted) {
      builder_.problem(row_line_, 0,
                       "deleted is \"" + field(Key::deleted) + "\", not true or false");
      return;
    }
    record_.deleted = *deleted;
    record_.recipe.swap(field(Key::recipe));
    record_.category.swap(field(Key::category));
    record_.source.swap(field(Key::source));
    std::string& page = field(Key::page);
    record_.page_kind = page.empty() ? PageKind::none : PageKind::text;
    record_.page_text.swap(page);
    builder_.add(record_, row_line_);
  }

  IndexBuilder& builder_;
  csv_parser parser_{};
  std::vector<std::string> fields_;
  std::size_t field_count_ = 0;
  std::size_t line_ = 0;
  std::size_t row_line_ = 1;
  bool header_seen_ = false;
  bool header_good_ = false;
  CsvLayout layout_;
  ImportedRecord record_;
};

// The end of the row that starts at `from`: after the first line feed outside quotes, given
// whether `from` lies inside quotes.
std::size_t end_of_row(std::string_view text, std::size_t from, bool in_quotes) {
  for (std::size_t at = from; at < text.size(); ++at) {
    if (text[at] == '"') in_quotes = !in_quotes;
    if (text[at] == '\n' && !in_quotes) return at + 1;
  }
  return text.size();
}

std::size_t line_feeds_in(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The rows after the header, cut into parts at row ends.
std::vector<std::string_view> parts_of(std::string_view rows) {
  constexpr std::size_t smallest_part = 4 << 20;
  constexpr std::size_t most_parts = 8;
  std::size_t count = std::clamp<std::size_t>(
      std::min<std::size_t>(std::thread::hardware_concurrency(), rows.size() / smallest_part), 1,
      most_parts);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  std::size_t quotes_counted_to = 0;
  bool in_quotes = false;
  for (std::size_t part = 1; part < count && start < rows.size(); ++part) {
    std::size_t target = std::max(start, rows.size() * part / count);
    in_quotes ^= std::count(rows.begin() + static_cast<std::ptrdiff_t>(quotes_counted_to),
                            rows.begin() + static_cast<std::ptrdiff_t>(target), '"') %
                     2 ==
                 1;
    std::size_t end = end_of_row(rows, target, in_quotes);
    in_quotes ^= std::count(rows.begin() + static_cast<std::ptrdiff_t>(target),
                            rows.begin() + static_cast<std::ptrdiff_t>(end), '"') %
                     2 ==
                 1;
    quotes_counted_to = end;
    parts.push_back(rows.substr(start, end - start));
    start = end;
  }
  if (start < rows.size()) parts.push_back(rows.substr(start));
  return parts;
}

}  // namespace

// Large files are read in parts on several threads. Should any part meet a problem, the whole
// is read again on one, so that every problem is named where the file has it.
void read_csv(std::string_view input, IndexBuilder& builder) {
  input = without_byte_order_mark(input);
  if (input.find_first_not_of("\r\n") == std::string_view::npos) {
    builder.problem(1, 0, "the header row (recipe,category,source,page,deleted) is missing");
    return;
  }
  // Blank lines before the header are no rows.
  std::size_t header_start = input.find_first_not_of("\r\n");
  std::size_t header_end = end_of_row(input, header_start, false);
  CsvLayout layout;
  {
    CsvReader header(builder);
    header.read(input.substr(0, header_end), 1);
    if (builder.problem_count() > 0 || !header.header_good()) return;
    layout = header.layout();
  }
  std::string_view rows = input.substr(header_end);
  const std::size_t first_line = 1 + line_feeds_in(input.substr(0, header_end));
  std::vector<std::string_view> parts = parts_of(rows);
  if (parts.size() <= 1) {
    CsvReader reader(builder, layout);
    reader.read(rows, first_line);
    return;
  }
  std::vector<IndexBuilder> built(parts.size());
  // A part that runs out of memory ends alone; the import ends once every thread has.
  std::vector<char> out_of_memory(parts.size(), 0);
  auto read_part = [&](std::size_t part) {
    try {
      // An index line takes about half as much again as its row.
      built[part].reserve(parts[part].size() * 3 / 2 + 256);
      CsvReader reader(built[part], layout);
      reader.read(parts[part], 1);
    } catch (const std::bad_alloc&) {
      out_of_memory[part] = 1;
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(parts.size());
  std::size_t started = 1;
  for (; started < parts.size(); ++started) {
    try {
      threads.emplace_back(read_part, started);
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  read_part(0);
  for (std::size_t left = started; left < parts.size(); ++left) read_part(left);
  for (std::thread& thread : threads) thread.join();
  if (std::find(out_of_memory.begin(), out_of_memory.end(), 1) != out_of_memory.end()) {
    throw std::bad_alloc();
  }
  bool clean = std::all_of(built.begin(), built.end(),
                           [](const IndexBuilder& part) { return part.problem_count() == 0; });
  if (!clean) {
    built.clear();
    CsvReader reader(builder, layout);
    reader.read(rows, first_line);
    return;
  }
  for (IndexBuilder& part : built) builder.append(std::move(part));
}

}  // namespace interchange
