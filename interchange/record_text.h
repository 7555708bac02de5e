#pragma once
// Records between the index format and the formats of other programs: the fields of an index
// line written out in UTF-8, and index lines built from fields that were read in.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace interchange {

enum class Format { csv, json, jsonl, text };

// The page column as the formats carry it: a number where it holds one right-aligned as Input
// stores it; its characters as they stand where it holds other digits and blanks (a page that
// Modify stored left-aligned), so that it comes back unchanged; else nothing.
enum class PageKind { none, number, text };
struct PageValue {
  PageKind kind = PageKind::none;
  int number = 0;
  std::string_view text;
};

struct LineFields {
  bool deleted = false;
  // Columns 1-28 (2-28 for a deleted record), 30-45 and 47-71 without their trailing blanks.
  std::string_view recipe;
  std::string_view category;
  std::string_view source;
  PageValue page;
};

LineFields fields_of(std::string_view line);

// Whether the formats give the line back byte for byte: 75 characters, blanks in the columns
// between the fields and a page column of digits and blanks.
bool comes_back_whole(std::string_view line);

// Writes index lines in one of the formats, into a text that the caller empties as it likes.
class RecordWriter {
 public:
  RecordWriter(Format format, std::string& out) : format_(format), out_(out) {}
  void begin();
  void add(std::string_view line);
  // Before the output of a writer of the records after these, which wrote them into a text of
  // its own as a first writer (without its begin and end): what stands between the two, and
  // the count of its records, for the end.
  void follow_with(std::size_t later_records);
  void end();

 private:
  void add_csv(const LineFields& fields);
  void add_json(const LineFields& fields);

  Format format_;
  std::string& out_;
  std::size_t written_ = 0;
};

// A text of another program's, in UTF-8, held by the reader. Of a field too long for any column
// a reader may keep only the first bytes: cut_characters then counts the characters of the
// whole field.
struct ImportedText {
  std::string_view utf8;
  std::size_t cut_characters = 0;
};

// A record as another program gives it.
struct ImportedRecord {
  ImportedText recipe;
  ImportedText category;
  ImportedText source;
  PageKind page_kind = PageKind::none;
  std::int64_t page_number = 0;
  ImportedText page_text;  // for PageKind::text
  bool deleted = false;
};

// A mistake in the input, at its line (from 1) and, where known, its column.
struct Problem {
  std::size_t line = 0;
  std::size_t column = 0;
  std::string message;
};

// Gathers the index lines of imported records, CR LF after each, or the problems that
// stand in their way.
class IndexBuilder {
 public:
  void add(const ImportedRecord& record, std::size_t line, std::size_t column = 0);
  void problem(std::size_t line, std::size_t column, std::string message);

  // The index file's bytes, in pieces to be written one after the other.
  const std::vector<std::string>& index_pieces();
  // Hands each piece of index lines on as soon as it is made, in order, instead of keeping it,
  // while no problem has been met. The taker may keep the string itself and leave another,
  // empty, in its place.
  void hand_on_to(std::function<void(std::string&)> take) { take_ = std::move(take); }
  // Room for so many bytes of index lines, made at once.
  void reserve(std::size_t bytes) { index_.reserve(bytes); }
  // The records and problems of the part of the input that follows this one's, its lines
  // counted from 1 + line_offset.
  void append(IndexBuilder&& part, std::size_t line_offset = 0);
  // Empty again, keeping the room made for index lines.
  void start_again();
  // The first problems met, and how many there were in all.
  const std::vector<Problem>& problems() const { return problems_; }
  std::size_t problem_count() const { return problem_count_; }
  std::size_t record_count() const { return records_; }

 private:
  void close_piece();
  void keep_piece(std::string&& piece);
  // Adds a record whose fields are plain ASCII and fit and whose page is plain; false, adding
  // nothing, for any other.
  bool add_plain(const ImportedRecord& record);

  std::string index_;
  std::vector<std::string> pieces_;
  std::vector<Problem> problems_;
  std::size_t problem_count_ = 0;
  std::size_t records_ = 0;
  std::string line_;
  std::vector<std::string> messages_;
  std::function<void(std::string&)> take_;
};

// A field of CP437 characters appended in UTF-8: as a CSV field (quoted where it holds a comma
// or a quote), as a JSON string.
void append_csv_field(std::string& out, std::string_view cp437);
void append_json_string(std::string& out, std::string_view cp437);

// CP437 bytes from UTF-8: "" on success, else what is wrong (bad UTF-8, a character that
// code page 437 cannot hold, a line break).
std::string cp437_of_utf8(std::string_view utf8, std::string& out);

}  // namespace interchange
