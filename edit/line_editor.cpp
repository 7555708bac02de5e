#include "edit/line_editor.h"

#include "app/runtime.h"
#include "ui/screen.h"

namespace edit {
namespace {

constexpr char backspace_key = 8;
constexpr char enter_key = 13;
constexpr char escape_key = 27;

// The scan codes of edit_keys.
constexpr char left_key = 'K';
constexpr char right_key = 'M';
constexpr char insert_key = 'R';
constexpr char home_key = 'G';
constexpr char up_key = 'H';
constexpr char down_key = 'P';
constexpr char end_key = 'O';
constexpr char delete_key = 'S';

std::int32_t text_length() {
  return static_cast<std::int32_t>(editor.edit_text.size());
}

int cell_x(std::int32_t position) {
  return editor.edit_x + 8 * (static_cast<int>(editor.edit_prefix.size()) + position - 1);
}

void draw_line() {
  std::string line = editor.edit_prefix + editor.edit_text;
  if (text_length() < editor.max_len) line.append(editor.max_len - text_length(), fill_mark);
  // The cursor may stand in the cell after a full field: that cell is cleared too.
  line += ' ';
  runtime::draw_text(editor.edit_x, editor.edit_y, line);
  // Exclusive-or keeps the mark visible whatever the text colour, and the character under it
  // readable.
  runtime::set_draw_mode(runtime::DrawMode::exclusive_or);
  runtime::draw_text(cell_x(editor.cursor_pos), editor.edit_y,
                     std::string_view(&editor.cursor_char, 1));
  runtime::set_draw_mode(runtime::DrawMode::replace);
}

std::size_t cursor_index() {
  return static_cast<std::size_t>(editor.cursor_pos - 1);
}

// Carries out one of edit_keys; false when the key is refused.
bool extended_action(char scan_code) {
  std::int32_t end = text_length() + 1;
  switch (scan_code) {
    case left_key:
      if (editor.cursor_pos == 1) return false;
      --editor.cursor_pos;
      return true;
    case right_key:
      if (editor.cursor_pos > editor.max_len || editor.cursor_pos > text_length()) return false;
      ++editor.cursor_pos;
      return true;
    case insert_key:
      editor.insert_mode = !editor.insert_mode;
      editor.cursor_char = editor.insert_mode ? insert_cursor : overwrite_cursor;
      return true;
    case home_key:
    case up_key:
      if (editor.cursor_pos == 1) return false;
      editor.cursor_pos = 1;
      return true;
    case down_key:
    case end_key:
      if (editor.cursor_pos == end) return false;
      editor.cursor_pos = end;
      return true;
    case delete_key:
      if (editor.cursor_pos > text_length()) return false;
      editor.edit_text.erase(cursor_index(), 1);
      return true;
    default:
      return false;
  }
}

void extended_key(char scan_code) {
  if (edit_keys.find(scan_code) == std::string_view::npos) {
    ui::sound_attention();
  } else if (!extended_action(scan_code)) {
    runtime::bell();
  }
}

void backspace() {
  if (editor.cursor_pos == 1) {
    runtime::bell();
    return;
  }
  --editor.cursor_pos;
  editor.edit_text.erase(cursor_index(), 1);
}

bool accepted(char character) {
  if (editor.char_filter == filter_any) return true;
  return character >= '0' && character <= '9';
}

void typed_character(char character) {
  bool dropped = !accepted(character);
  // A character the filter refuses rings once for the filter and once for not being stored.
  if (dropped) runtime::bell();
  if (dropped || editor.cursor_pos > editor.max_len) {
    runtime::bell();
    return;
  }
  if (editor.cursor_pos == text_length() + 1) {
    editor.edit_text += character;
  } else if (editor.insert_mode) {
    // With a full text the last character falls off.
    editor.edit_text.insert(cursor_index(), 1, character);
    if (text_length() > editor.max_len) editor.edit_text.pop_back();
  } else {
    editor.edit_text[cursor_index()] = character;
  }
  ++editor.cursor_pos;
}

}  // namespace

EditorSettings editor;

void reset_editor_settings() {
  editor = EditorSettings{};
}

std::string edit_line() {
  runtime::set_draw_mode(runtime::DrawMode::replace);
  editor.cursor_pos = text_length() + 1;
  ui::sound_attention();
  draw_line();
  for (;;) {
    // The key reader gives the processor away when no key is waiting, so this loop does not
    // need a pause of its own.
    std::string key = runtime::read_key();
    if (key.empty()) continue;
    if (key.size() == 1 && key[0] == enter_key) break;
    if (key.size() == 2 && key[0] == '\0') {
      extended_key(key[1]);
    } else if (key[0] == backspace_key) {
      backspace();
    } else if (key[0] == escape_key) {
      editor.edit_text.clear();
      editor.cursor_pos = 1;
    } else {
      typed_character(key[0]);
    }
    draw_line();
  }
  runtime::draw_text(cell_x(editor.cursor_pos), editor.edit_y, " ");
  return editor.edit_text;
}

}  // namespace edit
