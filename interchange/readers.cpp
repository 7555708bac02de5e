/*
 * Turns CSV, JSON and JSON-lines text into records and hands them, or the problems met, to an
 * IndexBuilder. CSV goes through libcsv callbacks in CsvReader, which reads the header first and
 * then uses its CsvLayout to find each field. JSON goes through the nlohmann event parser in
 * JsonRecords, which builds one record at a time and tracks nesting depth to know where it is.
 * Problems are reported to the builder rather than thrown. A long CSV is cut at row ends and read
 * on several threads into separate builders, which are joined in file order.
 */
#include "interchange/readers.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

namespace interchange {
namespace {

// The order must match key_names, because key_of casts a position in that array straight to a Key,
// and other code indexes by the cast Key.
enum class Key { recipe, category, source, page, deleted };
constexpr std::array<const char*, 5> key_names = {"recipe", "category", "source", "page",
                                                  "deleted"};
constexpr std::size_t key_count = key_names.size();

// Names must match exactly, so "Recipe" or " recipe" is unknown.
std::optional<Key> key_of(std::string_view name) {
  for (std::size_t at = 0; at < key_count; ++at) {
    if (name == key_names[at]) return static_cast<Key>(at);
  }
  return std::nullopt;
}

// Gives "" when nothing is missing. With only recipe and page seen it gives "category, source,
// deleted".
std::string missing_keys(const std::array<bool, key_count>& seen) {
  std::string names;
  for (std::size_t at = 0; at < key_count; ++at) {
    if (seen[at]) continue;
    if (!names.empty()) names += ", ";
    names += key_names[at];
  }
  return names;
}

// Left in place, the mark would become part of the first column name and make it unknown.
std::string_view without_byte_order_mark(std::string_view input) {
  constexpr std::string_view mark = "\xEF\xBB\xBF";
  if (input.substr(0, mark.size()) == mark) input.remove_prefix(mark.size());
  return input;
}

// ---- CSV

bool same_ignoring_case(std::string_view text, std::string_view lower_case) {
  // The second argument must already be in lower case, since only the first is folded. The size
  // test comes first because std::equal reads as many characters of lower_case as text has.
  return text.size() == lower_case.size() &&
         std::equal(text.begin(), text.end(), lower_case.begin(), [](char x, char y) {
           // Only ASCII letters are folded: 'T' is 84, and 84 + 32 = 116 is 't'.
           return (x >= 'A' && x <= 'Z' ? static_cast<char>(x + 32) : x) == y;
         });
}

// An empty field counts as false; text that is neither word gives nullopt, which the caller
// reports.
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
  // Indexed by Key, it gives the position in a row. For the header
  // "page,recipe,category,source,deleted" the place of recipe is 1 and that of page is 0.
  std::array<std::size_t, key_count> place{};
};

class CsvReader {
 public:
  // A reader of a whole file, whose first row is the header.
  explicit CsvReader(IndexBuilder& builder) : CsvReader(builder, std::nullopt) {}
  // A reader of rows after a header read before.
  CsvReader(IndexBuilder& builder, std::optional<CsvLayout> layout) : builder_(builder) {
    // With a layout given, the first row read is already data, so take_row must not take it for a
    // header.
    if (layout) {
      header_seen_ = true;
      header_good_ = true;
      layout_ = *layout;
    }
    // Without CSV_STRICT libcsv accepts stray quotes, and without CSV_STRICT_FINI csv_fini accepts
    // a quoted field still open at the end. Both are to be reported here.
    csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI);
    // Leading and trailing blanks are part of a field.
    csv_set_space_func(&parser_, no_blanks);
  }
  ~CsvReader() { csv_free(&parser_); }
  // The parser owns a buffer that the destructor frees, so a copy would free it twice. The parser
  // is also given `this` as callback data.
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  bool header_good() const { return header_good_; }
  const CsvLayout& layout() const { return layout_; }

  // Reads rows from the text, whose first line is line `first_line` of the input.
  void read(std::string_view input, std::size_t first_line) {
    // The loop adds one before it uses the number, so the first line gets first_line itself.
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
      // In strict mode csv_parse stops early at the offending byte, so a short count means an
      // error. Reading ends there, because the state of the quotes after it is unknown.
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
    // This also delivers a last row that has no line end. An open quote is reported at the line
    // where its row began, since line_ has by now run on to the end of the input.
    if (csv_fini(&parser_, on_field, on_row, this) != 0) {
      builder_.problem(row_line_, 0, "bad CSV: a quoted field is not closed");
    }
  }

 private:
  static void on_field(void* text, std::size_t length, void* self) {
    auto* reader = static_cast<CsvReader*>(self);
    // The strings are kept from row to row and refilled, which saves allocating them anew. The
    // vector grows only when a row has more fields than the ones before.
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
    // Only the count is reset; the old strings stay in fields_ until they are overwritten.
    reader->field_count_ = 0;
  }

  // Goes through the whole header even after a mistake, so that unknown, repeated and missing
  // columns are all reported together. Rows are used only if none was found.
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
    // With a bad header the places are not reliable, and reporting each row as well would only
    // repeat the one mistake.
    if (!header_good_) return;
    // This must come before the first call of field(). After a row of five fields, a row of three
    // leaves fields_[3] and fields_[4] holding text of the earlier row.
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
    // Swapping hands the text over without copying, and the record's old strings go back to
    // fields_ to be refilled by the next row.
    record_.recipe.swap(field(Key::recipe));
    record_.category.swap(field(Key::category));
    record_.source.swap(field(Key::source));
    std::string& page = field(Key::page);
    // The kind has to be settled before the swap below, which puts the previous record's page text
    // into `page`. CSV pages are passed on as text even when they are digits; the builder turns
    // them into numbers.
    record_.page_kind = page.empty() ? PageKind::none : PageKind::text;
    record_.page_text.swap(page);
    builder_.add(record_, row_line_);
  }

  IndexBuilder& builder_;
  csv_parser parser_{};
  // Only the first field_count_ entries belong to the present row.
  std::vector<std::string> fields_;
  std::size_t field_count_ = 0;
  std::size_t line_ = 0;
  // Line on which the present row began; a quoted field with line breaks moves line_ on but not
  // this.
  std::size_t row_line_ = 1;
  bool header_seen_ = false;
  bool header_good_ = false;
  CsvLayout layout_;
  ImportedRecord record_;
};

// The end of the row that starts at `from`: after the first line feed outside quotes, given
// whether `from` lies inside quotes.
std::size_t end_of_row(std::string_view text, std::size_t from, bool in_quotes) {
  // A doubled quote inside a quoted field flips the state twice and so leaves it as it was. Text
  // without a closing line feed ends at its own size.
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
  // One part for each full 4 MiB, up to the number of hardware threads and never more than 8. Rows
  // of 10 MiB give 10 / 4 = 2 parts. The lower bound of 1 also covers hardware_concurrency()
  // returning 0.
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
    // A long row may have carried the previous part beyond this even share, so the cut never goes
    // back before `start`.
    std::size_t target = std::max(start, rows.size() * part / count);
    // A place lies inside quotes when an odd number of quotes stands before it. Each stretch is
    // counted once, here up to the target and below up to the cut. `rows` must begin outside
    // quotes. A stray quote can put later cuts in the wrong place, but the part that holds it then
    // reports a problem, and the caller reads everything again.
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
  // Takes what is left after the last cut. Empty rows give no part at all.
  if (start < rows.size()) parts.push_back(rows.substr(start));
  return parts;
}

// ---- JSON

// Lines and columns (from 1) of places in a text, counted on from the last place asked for.
class PlaceCounter {
 public:
  explicit PlaceCounter(std::string_view text) : text_(text) {}
  std::pair<std::size_t, std::size_t> place_of(std::size_t offset) {
    offset = std::min(offset, text_.size());
    // An earlier place than the last one means counting again from the start. Asking in rising
    // order therefore costs one pass over the text, not one for each question.
    if (offset < counted_) {
      counted_ = 0;
      line_ = 1;
      line_start_ = 0;
    }
    for (; counted_ < offset; ++counted_) {
      if (text_[counted_] == '\n') {
        ++line_;
        line_start_ = counted_ + 1;
      }
    }
    return {line_, offset - line_start_ + 1};
  }

 private:
  std::string_view text_;
  std::size_t counted_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
};

// A character iterator that tells how far the parser has read, so that each record can be
// named by the place where it starts.
class TrackedIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackedIterator() = default;
  TrackedIterator(const char* at, const char** reached) : at_(at), reached_(reached) {}
  reference operator*() const { return *at_; }
  TrackedIterator& operator++() {
    ++at_;
    *reached_ = at_;
    return *this;
  }
  TrackedIterator operator++(int) {
    TrackedIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackedIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_ = nullptr;
  const char** reached_ = nullptr;
};

enum class Shape { array_of_records, one_record };

// Receives the parser's events. A callback that returns true lets parsing go on, and false stops
// it. A faulty record therefore returns true so that later ones are still checked, while text that
// holds no records at all returns false.
class JsonRecords : public nlohmann::json_sax<nlohmann::json> {
 public:
  JsonRecords(IndexBuilder& builder, std::string_view text, std::size_t first_line, Shape shape)
      : builder_(builder), text_(text), places_(text), first_line_(first_line), shape_(shape) {}

  void parse() {
    reached_ = text_.data();
    TrackedIterator first(text_.data(), &reached_);
    TrackedIterator last(text_.data() + text_.size(), &reached_);
    // The result is not needed, because failures have already gone to the builder through
    // parse_error or not_records.
    nlohmann::json::sax_parse(first, last, this);
  }

  bool null() override { return value(Value::null); }
  bool boolean(bool truth) override {
    truth_ = truth;
    return value(Value::boolean);
  }
  bool number_integer(number_integer_t number) override {
    number_ = number;
    return value(Value::whole_number);
  }
  bool number_unsigned(number_unsigned_t number) override {
    constexpr number_unsigned_t beyond_any_page = 1'000'000'000;
    // Capping before the cast keeps huge values from turning negative: 18446744073709551615 would
    // become -1. The capped value is still far above 999 and is refused as a page.
    number_ = static_cast<std::int64_t>(std::min(number, beyond_any_page));
    return value(Value::whole_number);
  }
  bool number_float(number_float_t, const string_t& text) override {
    // Keeps the digits as written for the message. Numbers with an exponent come here too, so a
    // page of 1e2 is refused although it equals 100.
    text_value_ = text;
    return value(Value::fraction);
  }
  bool string(string_t& text) override {
    text_value_.swap(text);
    return value(Value::text);
  }
  bool binary(binary_t&) override { return value(Value::other); }

  bool start_object(std::size_t) override {
    ++depth_;
    // At record depth an object is a record; at other depths it is a value that does not belong
    // there.
    if (depth_ == record_depth()) {
      start_record();
      return true;
    }
    return container();
  }
  bool end_object() override {
    if (depth_ == record_depth()) end_record();
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    ++depth_;
    if (depth_ == 1 && shape_ == Shape::array_of_records) {
      array_seen_ = true;
      return true;
    }
    return container();
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t& name) override {
    // Keys of objects nested inside a record must not replace the record's own current key.
    if (depth_ != record_depth()) return true;
    key_ = key_of(name);
    if (!key_) {
      record_problem("a record with more columns: \"" + name +
                     "\" is not one of recipe, category, source, page, deleted");
      return true;
    }
    auto index = static_cast<std::size_t>(*key_);
    if (seen_[index]) record_problem("the record gives " + name + " twice");
    seen_[index] = true;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) override {
    std::string message = error.what();
    // The library's own prefix and place give way to ours.
    std::size_t column_word = message.find("column ");
    std::size_t text_start = message.find(": ", column_word == std::string::npos ? 0 : column_word);
    if (text_start != std::string::npos) message = message.substr(text_start + 2);
    // The library counts characters read, so position 1 is offset 0. A position of 0 stays 0
    // rather than wrapping round.
    auto [line, column] = places_.place_of(position == 0 ? 0 : position - 1);
    builder_.problem(first_line_ + line - 1, column, "bad JSON: " + message);
    return false;
  }

 private:
  enum class Value { null, boolean, whole_number, fraction, text, other };

  // Inside a top-level array the records stand at depth 2. A lone record object, or a line of JSON
  // lines, stands at depth 1.
  int record_depth() const { return shape_ == Shape::array_of_records && array_seen_ ? 2 : 1; }

  // The place of the character the parser took last, the blanks it read past a value left out.
  std::pair<std::size_t, std::size_t> here() {
    auto offset = static_cast<std::size_t>(reached_ - text_.data());
    if (offset > 0) --offset;
    while (offset > 0 && std::strchr(" \t\r\n", text_[offset]) != nullptr) --offset;
    auto [line, column] = places_.place_of(offset);
    return {first_line_ + line - 1, column};
  }

  bool not_records() {
    auto [line, column] = here();
    builder_.problem(line, column,
                     shape_ == Shape::array_of_records
                         ? "the JSON is neither an array of records nor one record object"
                         : "the line is not a record object");
    return false;
  }

  // An object or array that is not a record.
  bool container() {
    if (depth_ == 1) return not_records();
    if (depth_ == record_depth()) {
      auto [line, column] = here();
      builder_.problem(line, column, "an element of the array is not a record object");
    } else if (depth_ == record_depth() + 1) {
      // Reported only one level below the record, so that a deeply nested value gives a single
      // message.
      record_problem("a value in the record is an object or an array");
    }
    return true;
  }

  void record_problem(std::string message) {
    // Problems inside a record are named by the place where the record starts, not by that of the
    // value.
    builder_.problem(record_line_, record_column_, std::move(message));
    record_good_ = false;
  }

  void start_record() {
    std::tie(record_line_, record_column_) = here();
    // A fresh record gives absent or null texts the empty value and keeps nothing of the record
    // before.
    record_ = ImportedRecord{};
    seen_ = {};
    key_.reset();
    record_good_ = true;
  }

  void end_record() {
    std::string missing = missing_keys(seen_);
    if (!missing.empty()) record_problem("a missing column: the record has no " + missing);
    if (record_good_) builder_.add(record_, record_line_, record_column_);
  }

  bool value(Value kind) {
    if (depth_ == 0) return not_records();
    if (depth_ < record_depth()) {
      auto [line, column] = here();
      builder_.problem(line, column, "an element of the array is not a record object");
      return true;
    }
    // Values inside a nested container were reported with it, and those of an unknown key with the
    // key, so both are passed over.
    if (depth_ > record_depth() || !key_) return true;
    switch (*key_) {
      case Key::recipe:
      case Key::category:
      case Key::source:
        text_field(kind);
        break;
      case Key::page:
        page_field(kind);
        break;
      case Key::deleted:
        if (kind == Value::boolean) {
          record_.deleted = truth_;
        } else {
          record_problem("deleted is not true or false");
        }
        break;
    }
    return true;
  }

  void text_field(Value kind) {
    std::string& field = *key_ == Key::recipe     ? record_.recipe
                         : *key_ == Key::category ? record_.category
                                                  : record_.source;
    // null leaves the field empty as start_record made it.
    if (kind == Value::text) {
      field.swap(text_value_);
    } else if (kind != Value::null) {
      record_problem(std::string(key_names[static_cast<std::size_t>(*key_)]) + " is not a text");
    }
  }

  void page_field(Value kind) {
    switch (kind) {
      case Value::null:
        record_.page_kind = PageKind::none;
        break;
      case Value::whole_number:
        record_.page_kind = PageKind::number;
        record_.page_number = number_;
        break;
      case Value::text:
        record_.page_kind = PageKind::text;
        record_.page_text.swap(text_value_);
        break;
      case Value::fraction:
        record_problem("the page " + text_value_ + " is not a whole number from 1 to 999");
        break;
      default:
        record_problem("the page is not a number");
        break;
    }
  }

  IndexBuilder& builder_;
  std::string_view text_;
  PlaceCounter places_;
  std::size_t first_line_;
  Shape shape_;
  const char* reached_ = nullptr;
  int depth_ = 0;
  bool array_seen_ = false;
  std::optional<Key> key_;
  std::array<bool, key_count> seen_{};
  ImportedRecord record_;
  bool record_good_ = true;
  std::size_t record_line_ = 0;
  std::size_t record_column_ = 0;
  bool truth_ = false;
  std::int64_t number_ = 0;
  std::string text_value_;
};

}  // namespace

// Large files are read in parts on several threads. Should any part meet a problem, the whole
// is read again on one, so that every problem is named where the file has it.
void read_csv(std::string_view input, IndexBuilder& builder) {
  input = without_byte_order_mark(input);
  // libcsv skips blank lines, so input of nothing but line ends would yield no row and no
  // complaint; it is caught here.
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
    // The builder should come without problems, since an earlier one would also end the reading
    // here.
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
  // Each call touches only its own builder and its own reader; parts and layout are shared but
  // only read. The line number 1 is good enough, because problems found here are thrown away and
  // looked for again with the right numbers.
  auto read_part = [&](std::size_t part) {
    // An index line takes about half as much again as its row.
    built[part].reserve(parts[part].size() * 3 / 2 + 256);
    CsvReader reader(built[part], layout);
    reader.read(parts[part], 1);
  };
  std::vector<std::thread> threads;
  std::size_t started = 1;
  for (; started < parts.size(); ++started) {
    try {
      threads.emplace_back(read_part, started);
    } catch (const std::system_error&) {
      // If the system gives no more threads, the parts from `started` on are read on this thread
      // below.
      break;
    }
  }
  read_part(0);
  for (std::size_t left = started; left < parts.size(); ++left) read_part(left);
  // The builders may be looked at only after this.
  for (std::thread& thread : threads) thread.join();
  bool clean = std::all_of(built.begin(), built.end(),
                           [](const IndexBuilder& part) { return part.problem_count() == 0; });
  if (!clean) {
    built.clear();
    CsvReader reader(builder, layout);
    reader.read(rows, first_line);
    return;
  }
  // Joining in the order of the parts keeps the index lines in the order of the file's rows.
  for (IndexBuilder& part : built) builder.append(std::move(part));
}

void read_json(std::string_view input, IndexBuilder& builder) {
  input = without_byte_order_mark(input);
  JsonRecords records(builder, input, 1, Shape::array_of_records);
  records.parse();
}

void read_json_lines(std::string_view input, IndexBuilder& builder) {
  input = without_byte_order_mark(input);
  std::size_t line = 0;
  std::size_t from = 0;
  while (from < input.size()) {
    std::size_t end = input.find('\n', from);
    if (end == std::string_view::npos) end = input.size();
    std::string_view text = input.substr(from, end - from);
    ++line;
    // On a last line without a line feed this goes one past the size, which ends the loop.
    from = end + 1;
    if (text.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    // Each line has a parser of its own, so a bad line does not keep the following ones from being
    // read. A CR before the line feed is blank space to JSON.
    JsonRecords records(builder, text, line, Shape::one_record);
    records.parse();
  }
}

}  // namespace interchange
