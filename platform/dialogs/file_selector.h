#pragma once
// The file selector of runtime::select_file: a dialog with the current directory, a list of
// its subdirectories and of the files that match the mask, and a name field.
//
// It opens with the focus in the name field, which holds the default name, selected, so that
// the first character typed replaces it. Enter accepts the name (a name without a directory is
// taken in the selector's current directory; the name of a directory, or "..", moves there; a
// name with "*" or "?" becomes the mask). Esc cancels, Tab moves between the name field and the
// list. In the list the arrows, PgUp, PgDn, Home and End move, Enter or a double click opens a
// directory or accepts a file, Backspace goes up. A click on a file puts its name in the field.
//
// The state and its changes are kept apart from the drawing, so that they can be tested as
// plain functions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace platform {

// Where the parts of the dialog lie, in screen pixels; the list is shorter on the 350-line
// screen so that the whole dialog fits.
struct SelectorLayout {
  runtime::Rect dialog;
  runtime::Rect title_band;
  int folder_y_bottom = 0;
  int name_y_bottom = 0;
  int files_y_bottom = 0;
  int labels_x = 0;
  int values_x = 0;
  runtime::Rect name_field;
  runtime::Rect list;  // the rows, without the scroll bar
  runtime::Rect scroll_bar;
  runtime::Rect ok_button;
  runtime::Rect cancel_button;
  int visible_rows = 0;
  int row_height_px = 16;
  int list_first_row_top = 0;
  int list_text_left = 0;
  int char_height_px = 16;
  // Characters that fit: longer names are shown cut.
  std::size_t name_field_chars = 0;
  std::size_t list_chars = 0;
  std::size_t folder_chars = 0;
};

SelectorLayout selector_layout(runtime::ScreenMode mode);

enum class EntryKind { parent, directory, file };

struct SelectorEntry {
  std::string name;  // as the file system has it
  EntryKind kind = EntryKind::file;
};

enum class SelectorFocus { name_field, list };
enum class SelectorOutcome { open, accepted, cancelled };

struct FileSelector {
  SelectorLayout layout;
  std::string directory;  // absolute, ending in "/"
  std::string mask;
  std::string default_name;
  // ".." (except at the root), the subdirectories, then the files that match, each group in
  // name order; names beginning with "." are left out.
  std::vector<SelectorEntry> entries;
  std::string listing_error;  // why the directory could not be read, or ""

  std::string name;        // the name field, in the file system's encoding (UTF-8)
  std::size_t cursor = 0;  // a byte offset in `name`, on a character's first byte
  bool name_selected = true;
  SelectorFocus focus = SelectorFocus::name_field;
  int highlighted = 0;  // in entries
  int first_shown = 0;  // the entry in the list's top row

  // Where the last click on the list fell, for telling a double click.
  int last_clicked = -1;
  std::int64_t last_click_us = 0;

  SelectorOutcome outcome = SelectorOutcome::open;
  std::string result;
};

// The selector on the directory and mask of a path such as "/home/ann/recipes/*.idx"; a path
// without a directory is taken in the current directory, one without a mask gets "*".
FileSelector open_file_selector(std::string_view path_with_mask, std::string_view default_name,
                                runtime::ScreenMode mode = runtime::ScreenMode::graphics_640x480);

// A key word (scan code x 256 + character code).
void selector_key(FileSelector& selector, std::uint16_t key_word);
// Shift+Insert: the clipboard's text (UTF-8) into the name field at the cursor, in place of a
// selected name, up to its first line end (or another control character or a byte that is not
// UTF-8): a path copied from a file manager or a terminal, whatever its characters.
void paste_into_name(FileSelector& selector, std::string_view utf8);

// A left click at screen pixel (x, y) at the given time on the machine's clock.
void selector_click(FileSelector& selector, int x, int y, std::int64_t now_us);

// Whether a mask matches a name: "*" any run of characters, "?" one; letters in any case.
bool mask_matches(std::string_view mask, std::string_view name);

// Runs the dialog on the machine until the user accepts or cancels, and gives the result of
// runtime::select_file. The screen under the dialog is put back.
std::string run_file_selector(Machine& machine, std::string_view title,
                              std::string_view path_with_mask, std::string_view default_name);

}  // namespace platform
