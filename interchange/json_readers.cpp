// The JSON and JSON Lines readers of import, on nlohmann-json's event parser.

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>

#include "interchange/reader_keys.h"
#include "interchange/readers.h"

namespace interchange {
namespace {

// Lines and columns (from 1) of places in a text, counted on from the last place asked for.
class PlaceCounter {
 public:
  explicit PlaceCounter(std::string_view text) : text_(text) {}
  std::pair<std::size_t, std::size_t> place_of(std::size_t offset) {
    offset = std::min(offset, text_.size());
    // Going back means counting again from the top; places asked for in ascending order cost one
    // pass over the text in all.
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
  // The parser works on its own copies of the iterator, so the place reached is kept outside them,
  // in one pointer that the copies share.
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

// Turns the parser's events into records: start_object clears the state, key picks the column,
// value fills it and end_object hands the record to the builder. A problem inside a record spoils
// that record alone and the parsing goes on; a wrong top level or bad JSON returns false, which
// stops the parser.
class JsonRecords : public nlohmann::json_sax<nlohmann::json> {
 public:
  JsonRecords(IndexBuilder& builder, std::string_view text, std::size_t first_line, Shape shape)
      : builder_(builder), text_(text), places_(text), first_line_(first_line), shape_(shape) {}

  void parse() {
    reached_ = text_.data();
    TrackedIterator first(text_.data(), &reached_);
    TrackedIterator last(text_.data() + text_.size(), &reached_);
    // The result can be ignored, since a callback that returns false has told the builder the
    // problem first.
    nlohmann::json::sax_parse(first, last, this);
  }

  bool null() override { return value(Value::null); }
  bool boolean(bool truth) override {
    truth_ = truth;
    return value(Value::boolean);
  }
  // The parser sends whole numbers with a minus sign here and those without one to
  // number_unsigned.
  bool number_integer(number_integer_t number) override {
    number_ = number;
    return value(Value::whole_number);
  }
  bool number_unsigned(number_unsigned_t number) override {
    constexpr number_unsigned_t beyond_any_page = 1'000'000'000;
    // Cut down before the cast, so that a huge number neither wraps to a negative one nor comes
    // within 999. The message for it takes the digits from the input, not from number_.
    number_ = static_cast<std::int64_t>(std::min(number, beyond_any_page));
    return value(Value::whole_number);
  }
  bool number_float(number_float_t, const string_t& text) override {
    // The text is kept as written because page_field quotes it, as in "the page 12.5". A whole
    // number too large for 64 bits arrives here too.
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
    if (depth_ == record_depth()) {
      start_record();
      return true;
    }
    return container();
  }
  bool end_object() override {
    // Compared before the depth is lowered, as it still counts the object being closed.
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
    // Keys of an object nested in a value are passed over; container has already told of that
    // object.
    if (depth_ != record_depth()) return true;
    key_ = key_of(name);
    // With key_ left empty, value() passes over whatever follows the unknown name, so it causes
    // one problem and not two.
    if (!key_) {
      record_problem("a record with more columns: \"" + name +
                     "\" is not one of recipe, category, source, page, deleted");
      return true;
    }
    auto index = static_cast<std::size_t>(*key_);
    // JSON's grammar lets a name come twice, so the parser does not object. The record is refused
    // rather than one of its two values chosen.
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
    // The parser's position counts the characters read, so the offset is one less; 0 is kept apart
    // because the unsigned subtraction would wrap.
    auto [line, column] = places_.place_of(position == 0 ? 0 : position - 1);
    builder_.problem(first_line_ + line - 1, column, "bad JSON: " + message);
    return false;
  }

 private:
  enum class Value { null, boolean, whole_number, fraction, text, other };

  // The depth at which a record's keys stand: 2 in "[{", but 1 in "{", where a lone record is the
  // whole JSON and no array was seen.
  int record_depth() const { return shape_ == Shape::array_of_records && array_seen_ ? 2 : 1; }

  // The place of the character the parser took last, the blanks it read past a value left out.
  std::pair<std::size_t, std::size_t> here() {
    auto offset = static_cast<std::size_t>(reached_ - text_.data());
    // reached_ points one past the last character taken.
    if (offset > 0) --offset;
    while (offset > 0 && std::strchr(" \t\r\n", text_[offset]) != nullptr) --offset;
    auto [line, column] = places_.place_of(offset);
    return {first_line_ + line - 1, column};
  }

  // The number the parser took last, as the input writes it: the parser has read one character
  // past it, unless the input ended there.
  std::string number_text() const {
    auto is_number = [](char c) { return std::strchr("0123456789+-.eE", c) != nullptr; };
    const char* end = reached_;
    // After the page in "1200," the comma has been read too: end steps back over it, then start
    // walks back to the 1, which gives "1200".
    if (end > text_.data() && !is_number(end[-1])) --end;
    const char* start = end;
    while (start > text_.data() && is_number(start[-1])) --start;
    return std::string(start, end);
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
      record_problem("a value in the record is an object or an array");
    }
    return true;
  }

  void record_problem(std::string message) {
    builder_.problem(record_line_, record_column_, std::move(message));
    // Further problems of the same record are still told, but end_record will not add it.
    record_good_ = false;
  }

  void start_record() {
    // The place is taken now, while the opening brace is the last character read; later problems
    // of the record are all told at this place.
    std::tie(record_line_, record_column_) = here();
    record_ = ImportedRecord{};
    for (std::string& text : texts_) text.clear();
    seen_ = {};
    key_.reset();
    record_good_ = true;
  }

  void end_record() {
    std::string missing = missing_keys(seen_);
    if (!missing.empty()) record_problem("a missing column: the record has no " + missing);
    if (!record_good_) return;
    // The views are set only here, when the texts are final: a value swapped in later would leave
    // an earlier view on the wrong characters.
    record_.recipe.utf8 = texts_[static_cast<std::size_t>(Key::recipe)];
    record_.category.utf8 = texts_[static_cast<std::size_t>(Key::category)];
    record_.source.utf8 = texts_[static_cast<std::size_t>(Key::source)];
    record_.page_text.utf8 = texts_[static_cast<std::size_t>(Key::page)];
    builder_.add(record_, record_line_, record_column_);
  }

  bool value(Value kind) {
    // A bare value such as 5 as the whole JSON. In "[5]" it stands at depth 1 of 2 instead, and is
    // told as a wrong element while the parsing goes on.
    if (depth_ == 0) return not_records();
    if (depth_ < record_depth()) {
      auto [line, column] = here();
      builder_.problem(line, column, "an element of the array is not a record object");
      return true;
    }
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
        // null is refused here, although a text column or the page may be null.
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
    auto index = static_cast<std::size_t>(*key_);
    if (kind == Value::text) {
      // A null skips this and leaves the text empty as start_record made it, the same as "".
      texts_[index].swap(text_value_);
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
        // As it stands in the input: -0 is not 0.
        if (number_ < 1 || number_ > 999) {
          record_problem("the page " + number_text() + " is not a whole number from 1 to 999");
          break;
        }
        record_.page_kind = PageKind::number;
        record_.page_number = number_;
        break;
      case Value::text:
        // A page given as text is passed on unjudged; only JSON numbers are held to 1 to 999 here.
        record_.page_kind = PageKind::text;
        texts_[static_cast<std::size_t>(Key::page)].swap(text_value_);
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
  // The texts of the record's keys, which record_ views.
  std::array<std::string, key_count> texts_;
  bool record_good_ = true;
  std::size_t record_line_ = 0;
  std::size_t record_column_ = 0;
  bool truth_ = false;
  std::int64_t number_ = 0;
  std::string text_value_;
};

}  // namespace

void read_json(std::string_view input, IndexBuilder& builder) {
  // Dropped before the parser is made, so that places count from the first character after the
  // mark.
  input = without_byte_order_mark(input);
  JsonRecords records(builder, input, 1, Shape::array_of_records);
  records.parse();
}

// Read a line at a time: only the line being read is held.
void read_json_lines(InputBlocks& input, IndexBuilder& builder) {
  constexpr std::size_t block_bytes = 1 << 20;
  std::string pending;
  std::size_t line = 0;
  bool at_start = true;
  auto take_line = [&](std::string_view text) {
    // Counted before blank lines are skipped, so that the line numbers in problems match the file.
    ++line;
    if (text.find_first_not_of(" \t\r") == std::string_view::npos) return;
    JsonRecords records(builder, text, line, Shape::one_record);
    records.parse();
  };
  for (;;) {
    std::size_t used = pending.size();
    pending.resize(used + block_bytes);
    std::size_t got = input.read(pending.data() + used, block_bytes);
    pending.resize(used + got);
    // Enough for a byte order mark.
    if (at_start && (pending.size() >= 3 || got == 0)) {
      // The difference of the two sizes is the length of the mark, or 0 where there is none.
      pending.erase(0, pending.size() - without_byte_order_mark(pending).size());
      at_start = false;
    }
    // Fewer than three bytes so far and the input not ended: read on before any line is taken.
    if (at_start) continue;
    std::string_view text = pending;
    std::size_t from = 0;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos;
         end = text.find('\n', from)) {
      take_line(text.substr(from, end - from));
      from = end + 1;
    }
    if (got == 0) {
      // The last line may lack its LF; no later read will complete it.
      if (from < text.size()) take_line(text.substr(from));
      return;
    }
    // Keeps the unfinished line for the next block to complete. The erasing comes last because
    // text is a view of pending.
    pending.erase(0, from);
  }
}

}  // namespace interchange
