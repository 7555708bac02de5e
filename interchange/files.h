#pragma once
// What the command-line tools need of the machine, without a run of the program: the index
// read by the line loader's rules, whole inputs, standard output and files put in place by
// the safe save of Write. Defined in platform/files/command_files.cpp (the reading in parts in
// platform/files/index_parts.cpp).

#include <cstddef>
#include <string>
#include <string_view>

#include "app/runtime/files.h"

namespace interchange {

// Reads an index file (a regular file only) into the sink by the line loader's rules; the
// error text is empty on success.
std::string load_index_lines(std::string_view path, runtime::LineSink& sink);

// Takes the lines of an index file part by part, each part on a thread of its own.
class PartReader {
 public:
  virtual ~PartReader() = default;
  // Before any lines: how many parts the file is read in, numbered from 0 in the file's order.
  virtual void begin_parts(std::size_t count) = 0;
  // Some whole lines of a part, each with its LF, in the file's order within the part: called
  // on the part's own thread, while the other parts are read on theirs. The text lasts until
  // the call returns.
  virtual void take_lines(std::size_t part, std::string_view lines) = 0;
};

// Reads an index file (a regular file only) in parts on several threads, each part in large
// reads, and hands the reader every line that ends in an LF (text after the last LF is no
// line); the error text is empty on success.
std::string read_index_in_parts(std::string_view path, PartReader& reader);

// The whole of a file, or of standard input for "-"; the error text is empty on success.
// Throws std::bad_alloc when it does not fit in memory.
std::string read_whole_input(std::string_view path, std::string& bytes);

// The input of a command read a block at a time: a file (not a folder), or standard input for
// "-". Each gives back its error text, empty on success; read_input sets `got` to 0 at the end.
std::string open_input(std::string_view path);
std::string read_input(char* into, std::size_t room, std::size_t& got);
void close_input();
// The size of the input when it is a regular file, else 0.
std::size_t input_size_bytes();

// Whether a regular file has bytes after its last line feed, which the line loader takes as no
// line.
bool has_text_after_last_line_end(std::string_view path);

// Today's date in the local time, as YYYY-MM-DD; SOURCE_DATE_EPOCH, when set to a number of
// seconds, stands for now (in UTC), so that a page made twice from one index is the same file.
std::string today_text();

bool file_exists(std::string_view path);
// Whether two paths name one file that exists (links followed).
bool same_file(std::string_view first, std::string_view second);
bool standard_output_is_terminal();

// The one output of a command: standard output for "", else a new file beside `path` that
// finish_output syncs and renames into place, so that a failure leaves the old file as it was.
std::string open_output(std::string_view path);
// The same for an index file, as Write saves one: onto a regular file only, keeping the file
// it replaces under backup_path when that is not "".
std::string open_index_output(std::string_view path, std::string_view backup_path);
// Buffers the bytes; a failure is kept and reported by finish_output.
void write_output(std::string_view bytes);
std::string finish_output();
// Drops a file output that is not to be put in place.
void abandon_output();

// Removes the files beside `path` whose names differ only in case, `spared` left alone, as
// Write does for its backup.
void delete_case_variants(std::string_view path, std::string_view spared);

}  // namespace interchange
