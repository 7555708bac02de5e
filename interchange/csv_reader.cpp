// The CSV reader of import: the input read a block at a time, cut into parts at row ends and
// parsed on several threads, the index lines handed on in the input's order. Of each field only
// what a column could take is held, so that neither a large file nor a huge field is held whole.

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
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

// More than the UTF-8 of any column's 28 characters can take (at most four bytes each): a
// field longer than this is too long for every column, and the rest of it is only counted.
constexpr std::size_t held_field_bytes = 128;

bool same_ignoring_case(std::string_view text, std::string_view lower_case) {
  return text.size() == lower_case.size() &&
         std::equal(text.begin(), text.end(), lower_case.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? static_cast<char>(x + 32) : x) == y;
         });
}

std::optional<Key> key_in_any_case(std::string_view name) {
  for (std::size_t at = 0; at < key_count; ++at) {
    if (same_ignoring_case(name, key_names[at])) return static_cast<Key>(at);
  }
  return std::nullopt;
}

std::size_t characters_in(std::string_view utf8) {
  // Every byte but a continuation byte starts a character (or is one byte of bad UTF-8).
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// A field as far as it is held: its first bytes and, once it is longer than that, the count of
// all its characters.
struct HeldField {
  std::array<char, held_field_bytes> held;
  std::size_t size = 0;
  std::size_t cut_characters = 0;

  std::string_view bytes() const { return {held.data(), size}; }
  void clear() {
    size = 0;
    cut_characters = 0;
  }
  bool empty() const { return size == 0 && cut_characters == 0; }
  void take(std::string_view run) {
    if (cut_characters == 0 && size + run.size() <= held_field_bytes) {
      std::memcpy(held.data() + size, run.data(), run.size());
      size += run.size();
      return;
    }
    if (cut_characters == 0) cut_characters = characters_in(bytes());
    cut_characters += characters_in(run);
    std::size_t taken = std::min(held_field_bytes - size, run.size());
    std::memcpy(held.data() + size, run.data(), taken);
    size += taken;
  }
  // The text for a message: what is held, "..." after a field that was cut.
  std::string shown() const {
    return cut_characters == 0 ? std::string(bytes()) : std::string(bytes()) + "...";
  }
};

std::optional<bool> truth_of(const HeldField& field) {
  if (field.cut_characters > 0) return std::nullopt;
  if (field.size == 0 || same_ignoring_case(field.bytes(), "false")) return false;
  if (same_ignoring_case(field.bytes(), "true")) return true;
  return std::nullopt;
}

constexpr std::size_t no_column = std::numeric_limits<std::size_t>::max();

// Where each key stands in the rows, as the header row gives it. Columns after the last named
// one are empty ones that a spreadsheet wrote; deleted may be missing.
struct CsvLayout {
  std::size_t size = 0;
  std::size_t named = 0;
  std::array<std::size_t, key_count> place{};
};

// The rows of CSV text, fed in slices of any length: a state machine that keeps its place
// across them, counting the lines from 1 at its first byte.
class CsvRows {
 public:
  // Rows of a whole file, whose first row is the header.
  explicit CsvRows(IndexBuilder& builder) : builder_(builder) {}
  // Rows after a header read before.
  CsvRows(IndexBuilder& builder, const CsvLayout& layout)
      : builder_(builder), header_seen_(true), header_good_(true), layout_(layout) {
    fields_.resize(layout_.size);
  }

  void feed(std::string_view bytes);
  // At the end of the input.
  void finish();

  bool header_seen() const { return header_seen_; }
  bool header_good() const { return header_good_; }
  const CsvLayout& layout() const { return layout_; }
  // Bad CSV was met: nothing after it is read.
  bool stopped() const { return stopped_; }
  std::size_t line_feeds() const { return line_ - 1; }

 private:
  enum class State { row_start, field_start, unquoted, quoted, after_quote };

  void begin_field();
  void end_field() { ++field_count_; }
  void end_row(char ending);
  void bad_csv(std::string message);
  void take_header();
  void take_row();

  IndexBuilder& builder_;
  State state_ = State::row_start;
  std::size_t line_ = 1;
  std::size_t row_line_ = 1;
  bool header_seen_ = false;
  bool header_good_ = false;
  bool stopped_ = false;
  CsvLayout layout_;
  std::vector<HeldField> fields_;
  HeldField beyond_;  // a field after the header's columns
  HeldField* field_ = &beyond_;
  std::size_t field_count_ = 0;
  ImportedRecord record_;
};

bool is_field_end(char c) {
  return c == ',' || c == '"' || c == '\n' || c == '\r';
}

void CsvRows::feed(std::string_view bytes) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (at < end && !stopped_) {
    switch (state_) {
      case State::row_start:
        // Blank lines are no rows.
        if (*at == '\n' || *at == '\r') {
          if (*at == '\n') ++line_;
          ++at;
          break;
        }
        row_line_ = line_;
        field_count_ = 0;
        begin_field();
        state_ = State::field_start;
        break;
      case State::field_start:
        if (*at == '"') {
          ++at;
          state_ = State::quoted;
        } else {
          state_ = State::unquoted;
        }
        break;
      case State::unquoted: {
        const char* run = at;
        while (at < end && !is_field_end(*at)) ++at;
        field_->take(std::string_view(run, static_cast<std::size_t>(at - run)));
        if (at == end) break;
        char c = *at++;
        if (c == ',') {
          end_field();
          begin_field();
          state_ = State::field_start;
        } else if (c == '"') {
          bad_csv("bad CSV: a quote inside an unquoted field, or text after a closing quote");
        } else {
          end_row(c);
        }
        break;
      }
      case State::quoted: {
        const void* quote = std::memchr(at, '"', static_cast<std::size_t>(end - at));
        const char* stop = quote == nullptr ? end : static_cast<const char*>(quote);
        std::string_view run(at, static_cast<std::size_t>(stop - at));
        line_ += static_cast<std::size_t>(std::count(run.begin(), run.end(), '\n'));
        field_->take(run);
        at = stop;
        if (quote != nullptr) {
          ++at;
          state_ = State::after_quote;
        }
        break;
      }
      case State::after_quote: {
        char c = *at++;
        if (c == '"') {
          field_->take("\"");
          state_ = State::quoted;
        } else if (c == ',') {
          end_field();
          begin_field();
          state_ = State::field_start;
        } else if (c == '\n' || c == '\r') {
          end_row(c);
        } else {
          bad_csv("bad CSV: a quote inside an unquoted field, or text after a closing quote");
        }
        break;
      }
    }
  }
}

void CsvRows::finish() {
  if (stopped_) return;
  if (state_ == State::quoted) {
    builder_.problem(row_line_, 0, "bad CSV: a quoted field is not closed");
  } else if (state_ != State::row_start) {
    // The last row, with no line end after it.
    end_field();
    take_row();
  }
  state_ = State::row_start;
}

void CsvRows::begin_field() {
  if (!header_seen_ && field_count_ == fields_.size()) fields_.emplace_back();
  field_ = field_count_ < fields_.size() ? &fields_[field_count_] : &beyond_;
  field_->clear();
}

void CsvRows::end_row(char ending) {
  end_field();
  take_row();
  // A CR ends a row as an LF does; the LF of a CR LF then ends a blank line.
  if (ending == '\n') ++line_;
  state_ = State::row_start;
}

void CsvRows::bad_csv(std::string message) {
  builder_.problem(line_, 0, std::move(message));
  stopped_ = true;
}

void CsvRows::take_header() {
  header_seen_ = true;
  layout_.size = field_count_;
  layout_.named = field_count_;
  // Empty columns at the end, as spreadsheets write them, name nothing.
  while (layout_.named > 0 && fields_[layout_.named - 1].empty()) --layout_.named;
  layout_.place.fill(no_column);
  std::array<bool, key_count> seen{};
  bool good = true;
  for (std::size_t at = 0; at < layout_.named; ++at) {
    const HeldField& name = fields_[at];
    std::optional<Key> key =
        name.cut_characters == 0 ? key_in_any_case(name.bytes()) : std::optional<Key>();
    if (!key) {
      builder_.problem(row_line_, 0,
                       "the header names an unknown column \"" + name.shown() +
                           "\" (the columns are recipe,category,source,page,deleted)");
      good = false;
      continue;
    }
    auto index = static_cast<std::size_t>(*key);
    if (seen[index]) {
      builder_.problem(row_line_, 0, "the header names " + name.shown() + " twice");
      good = false;
    }
    seen[index] = true;
    layout_.place[index] = at;
  }
  // Without a deleted column no record is deleted.
  seen[static_cast<std::size_t>(Key::deleted)] = true;
  std::string missing = missing_keys(seen);
  if (!missing.empty()) {
    builder_.problem(row_line_, 0, "a missing column: the header has no " + missing);
    good = false;
  }
  header_good_ = good;
  fields_.resize(layout_.size);
}

void CsvRows::take_row() {
  if (!header_seen_) {
    take_header();
    return;
  }
  if (!header_good_) return;
  if (field_count_ < layout_.named || field_count_ > layout_.size) {
    builder_.problem(row_line_, 0,
                     std::string(field_count_ < layout_.named ? "a missing column: "
                                                              : "a row with more columns: ") +
                         std::to_string(field_count_) + " fields where the header has " +
                         std::to_string(layout_.size));
    return;
  }
  for (std::size_t at = layout_.named; at < field_count_; ++at) {
    if (!fields_[at].empty()) {
      builder_.problem(row_line_, 0,
                       "a row with more columns: field " + std::to_string(at + 1) +
                           " holds a value under a column the header does not name");
      return;
    }
  }
  auto field = [this](Key key) -> HeldField& {
    return fields_[layout_.place[static_cast<std::size_t>(key)]];
  };
  record_.deleted = false;
  if (layout_.place[static_cast<std::size_t>(Key::deleted)] != no_column) {
    std::optional<bool> deleted = truth_of(field(Key::deleted));
    if (!deleted) {
      builder_.problem(row_line_, 0,
                       "deleted is \"" + field(Key::deleted).shown() + "\", not true or false");
      return;
    }
    record_.deleted = *deleted;
  }
  auto take = [&](Key key, ImportedText& text) {
    const HeldField& held = field(key);
    text.utf8 = held.bytes();
    text.cut_characters = held.cut_characters;
  };
  take(Key::recipe, record_.recipe);
  take(Key::category, record_.category);
  take(Key::source, record_.source);
  take(Key::page, record_.page_text);
  record_.page_kind = field(Key::page).empty() ? PageKind::none : PageKind::text;
  builder_.add(record_, row_line_);
}

// ---- cutting the input into parts

// Where whole rows end in the text read so far: after the last line feed outside quotes. Every
// quote turns quoting on or off; in a file where a quote stands where none may, the parts cut
// after it are wrong, but bad CSV ends the reading there.
class RowEnds {
 public:
  // Looks at the bytes from where it last stopped to the end of `text`.
  void scan(std::string_view text) {
    std::size_t at = scanned_;
    while (at < text.size()) {
      std::size_t quote = text.find('"', at);
      std::size_t stop = quote == std::string_view::npos ? text.size() : quote;
      if (!in_quotes_) {
        const void* line_feed = memrchr(text.data() + at, '\n', stop - at);
        if (line_feed != nullptr) {
          last_end_ =
              static_cast<std::size_t>(static_cast<const char*>(line_feed) - text.data()) + 1;
        }
      }
      if (quote == std::string_view::npos) break;
      in_quotes_ = !in_quotes_;
      at = quote + 1;
    }
    scanned_ = text.size();
  }
  // Where the last whole row ends, 0 before the first.
  std::size_t last_end() const { return last_end_; }
  // The text up to `end` is taken away: what follows it starts anew.
  void taken(std::size_t end) {
    scanned_ -= end;
    last_end_ = 0;
  }

 private:
  std::size_t scanned_ = 0;
  std::size_t last_end_ = 0;
  bool in_quotes_ = false;
};

// Bytes read from the input, with room after them that is not cleared before it is read into.
class Bytes {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data_.get(), size_}; }

  // Room for `count` bytes more at the end; grow() then takes those that were written.
  char* room_for(std::size_t count) {
    if (size_ + count > capacity_) {
      std::size_t capacity = std::max(size_ + count, capacity_ * 2);
      std::unique_ptr<char[]> data(new char[capacity]);
      if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
      data_ = std::move(data);
      capacity_ = capacity;
    }
    return data_.get() + size_;
  }
  void grow(std::size_t count) { size_ += count; }
  void shrink_to(std::size_t size) { size_ = size; }
  void assign(std::string_view bytes) {
    size_ = 0;
    if (bytes.empty()) return;
    std::memcpy(room_for(bytes.size()), bytes.data(), bytes.size());
    size_ = bytes.size();
  }
  void erase_front(std::size_t count) {
    if (count == 0) return;
    std::memmove(data_.get(), data_.get() + count, size_ - count);
    size_ -= count;
  }
  void swap(Bytes& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// A part of the input: whole rows, parsed on a thread of their own.
struct Part {
  Bytes rows;
  IndexBuilder built;
  std::size_t line_feeds = 0;
  bool stopped = false;
  bool last = false;  // the end of the input: the parser is finished there
  bool out_of_memory = false;
  bool done = false;
};

// The threads that parse the parts, each taking the next waiting part.
class PartParsers {
 public:
  PartParsers(const CsvLayout& layout, std::size_t thread_count) : layout_(layout) {
    for (std::size_t count = 0; count < thread_count; ++count) {
      try {
        threads_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        break;
      } catch (const std::bad_alloc&) {
        break;
      }
    }
  }
  ~PartParsers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    waiting_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  PartParsers(const PartParsers&) = delete;
  PartParsers& operator=(const PartParsers&) = delete;

  void start(Part& part) {
    if (threads_.empty()) {
      parse(part);
      part.done = true;
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(&part);
    }
    waiting_.notify_one();
  }
  void wait_for(Part& part) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&part] { return part.done; });
  }

 private:
  void parse(Part& part) {
    try {
      // An index line takes about half as much again as its row.
      part.built.reserve(part.rows.size() * 3 / 2 + 256);
      CsvRows rows(part.built, layout_);
      rows.feed(part.rows.view());
      if (part.last) rows.finish();
      part.line_feeds = rows.line_feeds();
      part.stopped = rows.stopped();
    } catch (const std::bad_alloc&) {
      part.out_of_memory = true;
    }
  }

  void work() {
    for (;;) {
      Part* part = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_.wait(lock, [this] { return ending_ || !queue_.empty(); });
        if (queue_.empty()) return;
        part = queue_.front();
        queue_.pop_front();
      }
      parse(*part);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        part->done = true;
      }
      done_.notify_all();
    }
  }

  CsvLayout layout_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable waiting_;
  std::condition_variable done_;
  std::deque<Part*> queue_;
  bool ending_ = false;
};

// Reads the input to its end, a block at a time, and hands the parts on in order.
class CsvFile {
 public:
  CsvFile(InputBlocks& input, IndexBuilder& builder) : input_(input), builder_(builder) {}

  void read() {
    read_head();
    if (!header_good_ || stopped_ || (at_end_ && pending_.empty())) return;
    read_rows();
  }

 private:
  // Blocks of the input; a part holds one or more.
  static constexpr std::size_t block_bytes = 512 << 10;
  // A row longer than this is parsed as it is read instead of being held for a part.
  static constexpr std::size_t longest_held_row = 4 << 20;
  // More parsers gain nothing: the reading and the writing set the pace, and on a busy machine
  // each thread more is one more to wait for.
  static constexpr std::size_t most_threads = 6;

  // Reads a block more onto the pending text, or finds the end of the input.
  void read_more() {
    std::size_t got = input_.read(pending_.room_for(block_bytes), block_bytes);
    pending_.grow(got);
    if (got == 0) at_end_ = true;
    ends_.scan(pending_.view());
  }

  // Takes the pending text up to `end` away into `taken`: the buffers change hands, and only
  // what follows `end` is copied.
  void take_pending(std::size_t end, Bytes& taken) {
    taken.swap(pending_);
    pending_.assign(taken.view().substr(end));
    taken.shrink_to(end);
    ends_.taken(end);
  }

  // Hands a part's records and problems on, its lines counted on from those before it.
  void join(IndexBuilder& part, std::size_t line_feeds, bool stopped) {
    builder_.append(std::move(part), lines_before_);
    lines_before_ += line_feeds;
    stopped_ = stopped_ || stopped;
  }

  // Feeds rows to a parser as they are read, up to the end of a whole row (or of the input),
  // from the pending text on.
  void feed_as_read(CsvRows& rows) {
    for (;;) {
      std::size_t end = at_end_ ? pending_.size() : ends_.last_end();
      if (end > 0 || at_end_) {
        rows.feed(pending_.view().substr(0, end));
        pending_.erase_front(end);
        ends_.taken(end);
        if (at_end_ && pending_.empty()) rows.finish();
        return;
      }
      if (pending_.size() >= block_bytes) {
        // A row longer than a block: parsed on, held no further.
        rows.feed(pending_.view());
        ends_.taken(pending_.size());
        pending_.shrink_to(0);
      }
      read_more();
    }
  }

  // The header and the rows of the first block, on this thread.
  void read_head() {
    IndexBuilder head;
    CsvRows rows(head);
    // Enough for a byte order mark.
    while (!at_end_ && pending_.size() < 3) read_more();
    pending_.erase_front(pending_.size() - without_byte_order_mark(pending_.view()).size());
    ends_ = RowEnds();
    ends_.scan(pending_.view());
    while (!rows.header_seen() && !rows.stopped()) {
      feed_as_read(rows);
      if (at_end_ && pending_.empty()) break;
    }
    if (!rows.header_seen() && !rows.stopped() && head.problem_count() == 0) {
      head.problem(1, 0, "the header row (recipe,category,source,page,deleted) is missing");
    }
    header_good_ = rows.header_seen() && rows.header_good();
    layout_ = rows.layout();
    join(head, rows.line_feeds(), rows.stopped());
  }

  void read_rows() {
    std::size_t thread_count =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, most_threads);
    // While the parts are parsed, the next ones are read; so many wait at most.
    const std::size_t most_waiting = thread_count + 2;
    // The parts outlive the threads, which end first whatever ends the reading.
    std::deque<std::unique_ptr<Part>> waiting;
    std::vector<std::unique_ptr<Part>> spare;
    PartParsers parsers(layout_, thread_count == 1 ? 0 : thread_count);
    auto join_oldest = [&] {
      Part& oldest = *waiting.front();
      parsers.wait_for(oldest);
      if (oldest.out_of_memory) out_of_memory_ = true;
      if (!stopped_ && !out_of_memory_) join(oldest.built, oldest.line_feeds, oldest.stopped);
      oldest.built.start_again();
      oldest.done = false;
      spare.push_back(std::move(waiting.front()));
      waiting.pop_front();
    };
    while (!stopped_ && !out_of_memory_ && !(at_end_ && pending_.empty())) {
      while (!at_end_ && pending_.size() < block_bytes) read_more();
      std::size_t end = at_end_ ? pending_.size() : ends_.last_end();
      if (end == 0 && pending_.size() >= longest_held_row) {
        // One row over many blocks: after the parts before it, on this thread.
        while (!waiting.empty()) join_oldest();
        if (stopped_ || out_of_memory_) break;
        IndexBuilder long_row;
        CsvRows rows(long_row, layout_);
        feed_as_read(rows);
        join(long_row, rows.line_feeds(), rows.stopped());
        if (at_end_ && pending_.empty()) break;
        continue;
      }
      if (end == 0) {
        read_more();
        continue;
      }
      std::unique_ptr<Part> part;
      if (spare.empty()) {
        part = std::make_unique<Part>();
      } else {
        part = std::move(spare.back());
        spare.pop_back();
      }
      take_pending(end, part->rows);
      const bool last = at_end_ && pending_.empty();
      part->last = last;
      parsers.start(*part);
      waiting.push_back(std::move(part));
      while (waiting.size() > most_waiting || (last && !waiting.empty())) join_oldest();
      if (last) break;
    }
    while (!waiting.empty()) join_oldest();
    if (out_of_memory_) throw std::bad_alloc();
  }

  InputBlocks& input_;
  IndexBuilder& builder_;
  Bytes pending_;
  RowEnds ends_;
  bool at_end_ = false;
  bool header_good_ = false;
  bool stopped_ = false;
  bool out_of_memory_ = false;
  CsvLayout layout_;
  std::size_t lines_before_ = 0;
};

}  // namespace

std::size_t TextInput::read(char* into, std::size_t room) {
  std::size_t taken = std::min(room, rest_.size());
  if (taken == 0) return 0;
  std::memcpy(into, rest_.data(), taken);
  rest_.remove_prefix(taken);
  return taken;
}

void read_csv(InputBlocks& input, IndexBuilder& builder) {
  CsvFile file(input, builder);
  file.read();
}

}  // namespace interchange
