#include "edit/line_editor.h"

#include <utility>

#include "app/runtime.h"
#include "charset/cp437.h"
#include "charset/utf8.h"
#include "ui/screen.h"

namespace edit {
namespace {

constexpr char backspace_key = 8;
// Shift+Insert, as the key reader gives it.
const std::string paste_key{'\0', static_cast<char>(runtime::key::shift_insert >> 8)};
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

// One call of edit_line: the field as it is being edited, and the cursor in it.
class LineEdit {
 public:
  explicit LineEdit(const LineField& given) : field_(given) {}

  EditedLine run() {
    runtime::set_draw_mode(runtime::DrawMode::replace);
    cursor_pos_ = text_length() + 1;
    ui::sound_attention();
    draw_line();
    for (;;) {
      // A click does nothing here, and stays for whatever reads the mouse next.
      const runtime::KeyOrClick input = runtime::wait_for_key_or_click(runtime::Clicks::left_alone);
      const std::string& key = input.key;
      if (key.empty()) continue;
      if (key.size() == 1 && key[0] == enter_key) break;
      if (key == paste_key) {
        paste(runtime::clipboard_text());
      } else if (key.size() == 2 && key[0] == '\0') {
        extended_key(key[1]);
      } else if (key[0] == backspace_key) {
        backspace();
      } else if (key[0] == escape_key) {
        field_.edit_text.clear();
        cursor_pos_ = 1;
      } else {
        typed_character(key[0]);
      }
      draw_line();
    }
    runtime::draw_text(cell_x(cursor_pos_), field_.edit_y, " ");
    return {std::move(field_.edit_text), cursor_pos_};
  }

 private:
  std::int32_t text_length() { return static_cast<std::int32_t>(field_.edit_text.size()); }

  int cell_x(std::int32_t position) {
    return field_.edit_x + 8 * (static_cast<int>(field_.edit_prefix.size()) + position - 1);
  }

  void draw_line() {
    std::string line = field_.edit_prefix + field_.edit_text;
    if (text_length() < field_.max_len) line.append(field_.max_len - text_length(), fill_mark);
    // The cursor may stand in the cell after a full field: that cell is cleared too.
    line += ' ';
    runtime::draw_text(field_.edit_x, field_.edit_y, line);
    // Exclusive-or keeps the mark visible whatever the text colour, and the character under it
    // readable.
    runtime::set_draw_mode(runtime::DrawMode::exclusive_or);
    runtime::draw_text(cell_x(cursor_pos_), field_.edit_y,
                       std::string_view(&editor.cursor_char, 1));
    runtime::set_draw_mode(runtime::DrawMode::replace);
  }

  std::size_t cursor_index() { return static_cast<std::size_t>(cursor_pos_ - 1); }

  // Carries out one of edit_keys; false when the key is refused.
  bool extended_action(char scan_code) {
    std::int32_t end = text_length() + 1;
    switch (scan_code) {
      case left_key:
        if (cursor_pos_ == 1) return false;
        --cursor_pos_;
        return true;
      case right_key:
        if (cursor_pos_ > field_.max_len || cursor_pos_ > text_length()) return false;
        ++cursor_pos_;
        return true;
      case insert_key:
        editor.insert_mode = !editor.insert_mode;
        editor.cursor_char = editor.insert_mode ? insert_cursor : overwrite_cursor;
        return true;
      case home_key:
      case up_key:
        if (cursor_pos_ == 1) return false;
        cursor_pos_ = 1;
        return true;
      case down_key:
      case end_key:
        if (cursor_pos_ == end) return false;
        cursor_pos_ = end;
        return true;
      case delete_key:
        if (cursor_pos_ > text_length()) return false;
        field_.edit_text.erase(cursor_index(), 1);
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
    if (cursor_pos_ == 1) {
      runtime::bell();
      return;
    }
    --cursor_pos_;
    field_.edit_text.erase(cursor_index(), 1);
  }

  bool accepted(char character) {
    if (field_.char_filter == filter_any) return true;
    return character >= '0' && character <= '9';
  }

  // Shift+Insert: the clipboard's text typed in, character by character, up to its first line
  // end. A character that code page 437 lacks, or one the field refuses, rings the bell as it
  // does when typed, and the paste ends there.
  void paste(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
      charset::DecodedCharacter character = charset::decode_character(text, at);
      at += character.length;
      if (character.valid && (character.code_point == '\n' || character.code_point == '\r')) {
        return;
      }
      int byte = character.valid ? charset::cp437_of_unicode(character.code_point) : -1;
      if (byte < 0) {
        runtime::bell();
        return;
      }
      if (!typed_character(static_cast<char>(byte))) return;
    }
  }

  // Whether the character was stored.
  bool typed_character(char character) {
    bool dropped = !accepted(character);
    // A character the filter refuses rings once for the filter and once for not being stored.
    if (dropped) runtime::bell();
    if (dropped || cursor_pos_ > field_.max_len) {
      runtime::bell();
      return false;
    }
    if (cursor_pos_ == text_length() + 1) {
      field_.edit_text += character;
    } else if (editor.insert_mode) {
      // With a full text the last character falls off.
      field_.edit_text.insert(cursor_index(), 1, character);
      if (text_length() > field_.max_len) field_.edit_text.pop_back();
    } else {
      field_.edit_text[cursor_index()] = character;
    }
    ++cursor_pos_;
    return true;
  }

  LineField field_;
  std::int32_t cursor_pos_ = 1;
};

}  // namespace

EditorSettings editor;

void reset_editor_settings() {
  editor = EditorSettings{};
}

std::string edit_line(const LineField& field) {
  return edit_line_with_cursor(field).edit_text;
}

EditedLine edit_line_with_cursor(const LineField& field) {
  return LineEdit(field).run();
}

}  // namespace edit
