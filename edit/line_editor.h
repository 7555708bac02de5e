#pragma once
// The one-line text editor behind everything the user types: the record form's fields, the
// fields of Modify and the prompt box.

#include <cstdint>
#include <string>
#include <string_view>

namespace edit {

enum class CharFilter {
  filter_digits,  // "0" to "9" only
  filter_any,     // every character as typed, control characters and 128-255 included
};
using enum CharFilter;

// One line to edit: what a call of edit_line needs.
struct LineField {
  std::string edit_prefix{};  // the label drawn in front of the text
  std::int32_t edit_x = 0;    // where the line begins, y the bottom row of its cells
  std::int32_t edit_y = 0;
  std::int32_t max_len = 0;
  CharFilter char_filter = filter_any;
  std::string edit_text{};  // the initial text, never longer than max_len
};

// What an edit ends with: the final text, and the place the cursor stood at when Enter came
// (1-based; LEN(edit_text) + 1 is the place after the text).
struct EditedLine {
  std::string edit_text;
  std::int32_t cursor_pos = 1;
};

// The editor's settings that belong to the whole run: the Insert key is the only thing that
// changes them, and the next field, in any command, starts as it left them.
struct EditorSettings {
  bool insert_mode = true;
  char cursor_char = '_';
};
extern EditorSettings editor;

// The extended keys the editor handles, as their scan codes: Left, Right, Insert, Home, Up,
// Down, End, Delete.
inline constexpr std::string_view edit_keys = "KMRGHPOS";

// The cursor marks for inserting and for overwriting (the full block of the PC character set).
inline constexpr char insert_cursor = '_';
inline constexpr char overwrite_cursor = static_cast<char>(219);

// The fill mark shown in the free places of the field.
inline constexpr char fill_mark = static_cast<char>(249);

// The run-wide settings as at the start of a run: insert mode, the "_" cursor.
void reset_editor_settings();

// Edits the field's text in place at (edit_x, edit_y) in the current text colours until the
// user presses Enter, and returns the final text. The line takes the prefix, max_len cells and
// one cell more, where the cursor stands after a full text. Keys it cannot carry out are
// refused with the bell, extended keys it does not know with the attention signal. The cell
// under the cursor is left blank when it returns.
std::string edit_line(const LineField& field);
// The same edit, telling also where the cursor was left.
EditedLine edit_line_with_cursor(const LineField& field);

}  // namespace edit
