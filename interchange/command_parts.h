#pragma once
// What the subcommands share: their exit statuses, their messages, the formats they print in
// and the sinks that take the lines of an index file.

#include <cstddef>
#include <string>
#include <string_view>

#include "app/runtime/files.h"
#include "interchange/record_text.h"
#include "store/record_lines.h"

namespace interchange {

// As grep's: 0 done (found), 1 refused input (none found), 2 a usage error or a file that
// cannot be read or written.
constexpr int exit_done = 0;
constexpr int exit_refused = 1;
constexpr int exit_trouble = 2;

// One line on standard error: "kelmar COMMAND: TEXT".
void say(std::string_view command, const std::string& text);

// "1 record", "2 records".
std::string count_of(std::size_t count, const char* one, const char* many);

// The format of a --format name (csv, json, jsonl or text).
Format format_named(const std::string& name);
// The format named, else aligned text on a terminal and CSV elsewhere.
Format listing_format(const std::string& name);

// Texts gathered and handed on to the command's output in blocks.
class OutputBlocks {
 public:
  std::string& text() { return pending_; }
  // Hands the text on once it has grown to a block.
  void pass_on();
  // Hands on the text, then more that stands elsewhere.
  void pass_on_with(std::string_view more);
  // Hands on what is left and ends the output: its failure, or "".
  std::string finish();

 private:
  std::string pending_;
};

// The records as they are read, written on in a format to the command's output.
class WritingSink : public runtime::LineSink {
 public:
  explicit WritingSink(Format format);

  void add_line(std::string_view line) override { add(line); }
  void add(std::string_view line);

  // Ends the output: its failure, or "".
  std::string finish();

 private:
  OutputBlocks blocks_;
  RecordWriter writer_;
};

// The lines of an index file, held.
class HoldingSink : public runtime::LineSink {
 public:
  void add_line(std::string_view line) override { lines.assign(lines.size(), line); }
  store::RecordLines lines;
};

// Reads an index file into the sink: the error, or "" (a file too large for memory is one).
std::string hold_index_lines(const std::string& index, HoldingSink& held);

}  // namespace interchange
