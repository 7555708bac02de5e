#pragma once
// Files: numbered channels on files or devices, the line loader, and directories. The loader
// that reads a whole file into one block for the record store is in app/runtime/block_load.h.

#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {

// The current directory as a native path, without a trailing "/" except at the root.
std::string current_directory();
// Changes the current directory; false when that fails.
bool change_directory(std::string_view path);

enum class FileMode { input, output, append };

// The outcome of a file service: error number 0 is success; otherwise the system's error
// number and its text.
struct FileStatus {
  int error_number = 0;
  std::string error_text;
  bool ok() const { return error_number == 0; }
};

// Whether a file (not a directory) of that name exists.
bool file_exists(std::string_view path);
FileStatus delete_file(std::string_view path);
FileStatus rename_file(std::string_view from, std::string_view to);

// For the program's fixed names (the default index, the configuration file, ...), which files
// moved from DOS often carry in capitals: the path itself when a file of that name exists,
// else the one file beside it whose name differs only in the case of its letters, else the
// path unchanged (also when several such files exist).
std::string file_ignoring_case(std::string_view path);
// Removes the other files beside `path` whose names differ from its own only in the case of
// their letters, so that one name stands for one file as on DOS; where the file system ignores
// case, `path` itself is left alone, and so is `spared` (the file just written, say).
FileStatus delete_case_variants(std::string_view path, std::string_view spared = {});
// Whether two paths name one file (symbolic links followed); false when either is missing.
bool same_file(std::string_view first, std::string_view second);

// Opens a channel (1 to 9). Input is read from regular files only: a pipe, a device or a
// socket is refused at once (error text "Not a regular file"). Output to a regular file goes to a
// new file beside it, which close_file syncs and puts in its place, so that the old file stays
// whole until the new one is; the new file keeps the old one's permission bits, and a symbolic link
// is written through. A device is written directly; append mode appends.
FileStatus open_file(int channel, std::string_view path, FileMode mode);
// Opens an output channel as open_file does, onto a regular file only (one that exists or a
// new one): a device, a pipe or a socket is refused at once (error text "Not a regular file"),
// as for input, and a FIFO is never opened, so nothing waits for a reader.
FileStatus open_regular_file(int channel, std::string_view path);
// Opens an output channel as open_file does; its close_file keeps the file that the new one
// replaces under backup_path (which it takes over from any file of that name), and only once
// the new file is whole (a backup_path that is a second name of the file already holds it and
// stays). Refused when backup_path names the file itself, a directory, or when
// the old file is missing or not a regular file. Whatever fails, both old files stay as they were.
FileStatus open_file_keeping_backup(int channel, std::string_view path,
                                    std::string_view backup_path);
// Closes a channel, putting an output file in place; a channel that is not open is left alone.
// When a write or the close fails, the new file is removed and nothing on disk has changed.
FileStatus close_file(int channel);

// One field of an input channel: up to the next comma outside double quotes or the line end;
// a field in double quotes loses them and keeps its commas; a CR before the LF is dropped;
// at most 256 characters are kept. A field that reaches the end of the file is what was read.
// A field takes at most 263 bytes of the file (a loader's line of 261 characters and its line
// end): when they hold no delimiter the field ends there and the next one begins after them.
std::string read_field(int channel);

// Text on an output channel, without and with a line end (CR LF).
FileStatus write_text(int channel, std::string_view text);
FileStatus write_line(int channel, std::string_view text);

// Where the line loader puts the lines it reads.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // Before the first line, when the size of the file is known: the bytes still to be read,
  // so that the sink can make room for the lines once instead of again and again.
  virtual void expect_bytes(std::int64_t size_bytes) { static_cast<void>(size_bytes); }
  virtual void add_line(std::string_view line) = 0;
};

struct LineLoad {
  std::int64_t count = 0;  // lines stored
  FileStatus status;
  // The file as it was opened: its size (-1 when not known) and modification time.
  std::int64_t file_size_bytes = -1;
  std::int64_t file_modified_ns = 0;
};

// The line loader: reads lines from an input channel into the sink until the file ends or
// max_lines are stored. A line ends at LF, one CR before it is dropped; a line longer than 261
// characters is stored in pieces of at most 261; text after the last LF is not stored.
LineLoad load_lines(int channel, std::int64_t max_lines, LineSink& sink);

}  // namespace runtime
