/*
 * Lets the user pick a file or folder by typing a name or walking through directory lists. All
 * state lies in a FileSelector: opening one works out its layout and reads the first directory,
 * then keys, clicks and pasted text change it, and drawing only reads it. SelectorDialog connects
 * this state to the modal loop, drawing it again after a change until the outcome is no longer
 * open. Names are kept as UTF-8 with the cursor as a byte position, and are converted to CP437
 * cells only for the screen. The directory is kept absolute and ending in "/", and paths are built
 * by plain joining on that basis.
 */
#include "platform/dialogs/file_selector.h"

#include <algorithm>
#include <cctype>

#include "app/runtime.h"
#include "charset/conversion.h"
#include "charset/utf8.h"
#include "platform/dialogs/dialog_drawing.h"
#include "platform/dialogs/modal_loop.h"
#include "platform/dialogs/scroll_bar.h"
#include "platform/files/file_service.h"
#include "platform/graphics/screen_geometry.h"

namespace platform {
namespace {

using namespace runtime::colour;
using platform::files::DirectoryEntry;
using platform::files::FileInfo;
using platform::files::FileKind;
using platform::files::FollowLinks;

constexpr std::uint16_t backspace_key = dialog::key::backspace;
// The high byte of a key word is its scan code. Comparing that alone treats the grey keys and
// those of the keypad alike, as their character bytes differ.
constexpr int up_scan = dialog::key::up >> 8;
constexpr int down_scan = dialog::key::down >> 8;
constexpr int left_scan = dialog::key::left >> 8;
constexpr int right_scan = dialog::key::right >> 8;
constexpr int home_scan = dialog::key::home >> 8;
constexpr int end_scan = dialog::key::end >> 8;
constexpr int page_up_scan = dialog::key::page_up >> 8;
constexpr int page_down_scan = dialog::key::page_down >> 8;
constexpr int delete_scan = dialog::key::del >> 8;
// Half a second, the longest time between the two clicks that open an entry.
constexpr std::int64_t double_click_us = 500'000;

// --- Names and paths

std::string lower_case(std::string_view text) {
  std::string lower(text);
  for (char& character : lower) {
    // tolower() is only defined for values of unsigned char, and bytes of UTF-8 names can be
    // negative as plain char.
    character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  }
  return lower;
}

// "/a/b/../c/./" as "/a/c/": always absolute, always ending in "/".
std::string normalized_directory(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(start, slash - start);
    if (part == "..") {
      // A ".." at the root has nothing to take away and is ignored: "/../a" becomes "/a/".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::string normal = "/";
  for (std::string_view part : parts) {
    normal += part;
    normal += '/';
  }
  return normal;
}

std::string current_directory() {
  std::string path;
  // A failure falls back to the root. Callers add a "/" of their own; the double slash this can
  // give disappears in normalized_directory().
  if (files::file_service().current_directory(path) != 0) return "/";
  return path;
}

// The base must end in "/" as nothing is put between the two. "." and ".." stay in the result.
std::string absolute(std::string_view path, std::string_view base_directory) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  return std::string(base_directory) + std::string(path);
}

// A link to a directory counts as one. A path that cannot be inspected counts as no directory, and
// info is read only after success.
bool is_directory(const std::string& path) {
  FileInfo info;
  return files::file_service().inspect(path, FollowLinks::yes, info) == 0 &&
         info.kind == FileKind::directory;
}

// Takes off spaces only. A text of nothing but spaces becomes empty, which accept_name() takes as
// choosing the directory itself.
std::string trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// --- UTF-8 in the name field, CP437 on the screen

// The characters of a file-system name as CP437 cells: "?" for what CP437 cannot show, for
// each byte that is not UTF-8 and for a line break.
std::string cp437_of_utf8(std::string_view name) {
  std::string cells = charset::cp437_of_utf8(name, '?');
  std::replace(cells.begin(), cells.end(), '\n', '?');
  std::replace(cells.begin(), cells.end(), '\0', '?');
  return cells;
}

// Cut to `width` cells, the last one showing that there is more.
std::string cut_to(std::string cells, std::size_t width) {
  constexpr char more = static_cast<char>(175);  // >>
  if (cells.size() > width) {
    cells.resize(width);
    cells.back() = more;
  }
  return cells;
}

// The end of a path, when the whole would not fit.
std::string tail_of(std::string cells, std::size_t width) {
  constexpr char more = static_cast<char>(174);  // <<
  if (cells.size() > width) {
    cells.erase(0, cells.size() - width);
    cells.front() = more;
  }
  return cells;
}

// --- The state

void set_name(FileSelector& selector, std::string name, bool selected) {
  selector.name = std::move(name);
  selector.cursor = selector.name.size();
  selector.name_selected = selected;
}

// Brings the highlight into the list and the view to the highlight, so callers may set highlighted
// out of range first. It scrolls no further than needed: with 12 rows shown from entry 0,
// highlighting entry 12 makes entry 1 the first. An empty list gives 0 for both.
void show_highlighted(FileSelector& selector) {
  int count = static_cast<int>(selector.entries.size());
  selector.highlighted = std::clamp(selector.highlighted, 0, std::max(0, count - 1));
  if (selector.highlighted < selector.first_shown) selector.first_shown = selector.highlighted;
  if (selector.highlighted >= selector.first_shown + selector.layout.visible_rows) {
    selector.first_shown = selector.highlighted - selector.layout.visible_rows + 1;
  }
  // Keeps the last page full when there are enough entries: with 20 entries and 12 rows the first
  // shown is at most 8.
  selector.first_shown =
      std::clamp(selector.first_shown, 0, std::max(0, count - selector.layout.visible_rows));
}

// Reads the directory anew and starts at its top. Directories are listed whatever the mask says,
// so the user can still walk through them; the mask chooses among the files only.
void list_directory(FileSelector& selector) {
  selector.entries.clear();
  selector.listing_error.clear();
  // Added before the directory is read, so there is a way up even from one that cannot be listed.
  // The root has no parent entry.
  if (selector.directory != "/") selector.entries.push_back({"..", EntryKind::parent});
  std::vector<DirectoryEntry> found;
  // The error does not end the listing; draw_list() shows its text in the row below the entries.
  if (int error = files::file_service().list_directory(selector.directory, found)) {
    selector.listing_error = files::error_text(error);
  }
  std::vector<SelectorEntry> directories;
  std::vector<SelectorEntry> matching_files;
  for (DirectoryEntry& entry : found) {
    // Hidden: the dot files, and with them the unfinished new file (".NAME.kelmar-PID-N")
    // that a save cut short by a crash leaves beside its target.
    if (entry.name.empty() || entry.name.front() == '.') continue;
    if (entry.kind == FileKind::directory) {
      directories.push_back({std::move(entry.name), EntryKind::directory});
    } else if (mask_matches(selector.mask, entry.name)) {
      matching_files.push_back({std::move(entry.name), EntryKind::file});
    }
  }
  // Names are sorted without regard to case, and the exact spelling decides between names that
  // differ only in case, so "README" comes before "readme" each time.
  auto by_name = [](const SelectorEntry& a, const SelectorEntry& b) {
    std::string lower_a = lower_case(a.name);
    std::string lower_b = lower_case(b.name);
    return lower_a != lower_b ? lower_a < lower_b : a.name < b.name;
  };
  std::sort(directories.begin(), directories.end(), by_name);
  std::sort(matching_files.begin(), matching_files.end(), by_name);
  for (SelectorEntry& entry : directories) selector.entries.push_back(std::move(entry));
  for (SelectorEntry& entry : matching_files) selector.entries.push_back(std::move(entry));
  selector.highlighted = 0;
  selector.first_shown = 0;
  // Positions from the old listing mean nothing in the new one: without this, a quick click at the
  // same index could count as a double click on another entry.
  selector.last_clicked = -1;
}

// The directory may still contain "." and ".."; it is normalized here. `highlight` names the entry
// to start on, and a name that is not listed, such as "", leaves the first entry highlighted. What
// was typed in the name field gives way to the default name.
void change_directory(FileSelector& selector, const std::string& directory,
                      std::string_view highlight) {
  selector.directory = normalized_directory(directory);
  list_directory(selector);
  for (std::size_t index = 0; index < selector.entries.size(); ++index) {
    // Must follow the listing, which sets the highlight back to 0.
    if (selector.entries[index].name == highlight) selector.highlighted = static_cast<int>(index);
  }
  show_highlighted(selector);
  set_name(selector, selector.default_name, true);
}

void go_up(FileSelector& selector) {
  if (selector.directory == "/") return;
  std::string directory = selector.directory.substr(0, selector.directory.size() - 1);
  // From "/a/b/" the slash is cut off and "b" remembered, then "/a/b/.." becomes "/a/" with "b"
  // highlighted, the directory just left.
  std::string left = directory.substr(directory.rfind('/') + 1);
  change_directory(selector, directory + "/..", left);
}

// The one place where a path is accepted; the outcome set here is what closes the dialog.
void accept(FileSelector& selector, std::string path) {
  selector.result = std::move(path);
  selector.outcome = SelectorOutcome::accepted;
}

void open_entry(FileSelector& selector, int index) {
  // The highlight is 0 even when the list is empty, so Enter can arrive here without an entry.
  if (index < 0 || index >= static_cast<int>(selector.entries.size())) return;
  const SelectorEntry& entry = selector.entries[static_cast<std::size_t>(index)];
  switch (entry.kind) {
    case EntryKind::parent:
      go_up(selector);
      break;
    case EntryKind::directory:
      // The new path is a separate string made before the call. This matters because the listing
      // clears the entries and `entry` refers to one of them; it must not be used after the call.
      change_directory(selector, selector.directory + entry.name, "");
      break;
    case EntryKind::file:
      accept(selector, selector.directory + entry.name);
      break;
  }
}

// Decides what the name means, in this order: nothing typed accepts the directory, a last part
// with "*" or "?" becomes the new mask, an existing directory is entered, and anything else is
// accepted as a file path. The file need not exist, so a name for a new file passes too.
void accept_name(FileSelector& selector) {
  std::string name = trimmed(selector.name);
  if (name.empty()) {
    // This result ends in "/".
    accept(selector, selector.directory);
    return;
  }
  std::string path = absolute(name, selector.directory);
  std::size_t slash = path.rfind('/');
  // The path starts with "/", so the slash was found.
  std::string last_part = path.substr(slash + 1);
  if (last_part.find_first_of("*?") != std::string::npos) {
    selector.mask = last_part;
    selector.default_name = last_part;
    change_directory(selector, path.substr(0, slash + 1), "");
    return;
  }
  if (is_directory(path)) {
    change_directory(selector, path, "");
    return;
  }
  accept(selector, path);
}

// Takes an index out of range, such as -1 from the up key on the first entry, since
// show_highlighted() brings it back into the list.
void highlight(FileSelector& selector, int index) {
  selector.highlighted = index;
  show_highlighted(selector);
  if (selector.entries.empty()) return;
  const SelectorEntry& entry = selector.entries[static_cast<std::size_t>(selector.highlighted)];
  // Only files are copied to the name field; passing over a directory leaves the typed name alone.
  if (entry.kind == EntryKind::file) set_name(selector, entry.name, true);
}

void insert_character(FileSelector& selector, std::uint8_t cp437) {
  if (selector.name_selected) set_name(selector, "", false);
  // One CP437 character can be several bytes in UTF-8: 0x82, the e with acute accent, becomes two.
  // The cursor therefore moves by the length of the converted text and not by 1.
  std::string bytes = charset::utf8_of_cp437(std::string(1, static_cast<char>(cp437)));
  selector.name.insert(selector.cursor, bytes);
  selector.cursor += bytes.size();
}

std::size_t previous_character(const std::string& name, std::size_t at) {
  return charset::previous_character(name, at);
}

std::size_t next_character(const std::string& name, std::size_t at) {
  return charset::next_character(name, at);
}

// An extended key: character 0, or E0 for the grey keys of an enhanced keyboard (a typed E0,
// the alpha, comes with scan code 0).
bool extended(std::uint16_t key_word) {
  int character = key_word & 0xFF;
  return character == 0 || (character == 0xE0 && (key_word >> 8) != 0);
}

// Edits the name with one key. Steps and deletions go by whole characters, so the cursor does not
// end up inside a UTF-8 sequence.
void name_field_key(FileSelector& selector, std::uint16_t key_word) {
  auto character = static_cast<std::uint8_t>(key_word & 0xFF);
  int scan = key_word >> 8;
  // Without this the E0 of the grey keys would be typed into the name as a character.
  if (extended(key_word)) character = 0;
  if (key_word == backspace_key) {
    if (selector.name_selected) {
      set_name(selector, "", false);
    } else {
      std::size_t from = previous_character(selector.name, selector.cursor);
      selector.name.erase(from, selector.cursor - from);
      selector.cursor = from;
    }
  } else if (character >= 0x20 && character != 0x7F) {
    insert_character(selector, character);
  } else if (character == 0 && scan == delete_scan) {
    if (selector.name_selected) {
      set_name(selector, "", false);
    } else {
      std::size_t to = next_character(selector.name, selector.cursor);
      selector.name.erase(selector.cursor, to - selector.cursor);
    }
  } else if (character == 0 && scan == left_scan) {
    // From a selected name, Left goes to its start. Right and End leave the cursor at its end,
    // where set_name() put it. All of them drop the selection and keep the text.
    selector.cursor =
        selector.name_selected ? 0 : previous_character(selector.name, selector.cursor);
    selector.name_selected = false;
  } else if (character == 0 && scan == right_scan) {
    selector.cursor = next_character(selector.name, selector.cursor);
    selector.name_selected = false;
  } else if (character == 0 && scan == home_scan) {
    selector.cursor = 0;
    selector.name_selected = false;
  } else if (character == 0 && scan == end_scan) {
    selector.cursor = selector.name.size();
    selector.name_selected = false;
  } else if (character == 0 && scan == down_scan) {
    // Down is the one arrow that leaves the field; the list then takes the arrows.
    selector.focus = SelectorFocus::list;
  }
}

void list_key(FileSelector& selector, std::uint16_t key_word) {
  auto character = static_cast<std::uint8_t>(key_word & 0xFF);
  int scan = key_word >> 8;
  if (extended(key_word)) character = 0;
  // This is -1 for an empty list, which highlight() turns into 0.
  int last = static_cast<int>(selector.entries.size()) - 1;
  if (key_word == backspace_key) {
    // Backspace in the list goes to the parent directory, while in the name field it deletes.
    go_up(selector);
  } else if (character >= 0x20 && character != 0x7F) {
    // Typing goes to the name, wherever the focus was.
    selector.focus = SelectorFocus::name_field;
    // The same key is handed on, so the first character typed is not lost; it replaces the name if
    // that was selected.
    name_field_key(selector, key_word);
  } else if (character == 0) {
    switch (scan) {
      case up_scan:
        highlight(selector, selector.highlighted - 1);
        break;
      case down_scan:
        highlight(selector, selector.highlighted + 1);
        break;
      case page_up_scan:
        highlight(selector, selector.highlighted - selector.layout.visible_rows);
        break;
      case page_down_scan:
        highlight(selector, selector.highlighted + selector.layout.visible_rows);
        break;
      case home_scan:
        highlight(selector, 0);
        break;
      case end_scan:
        highlight(selector, last);
        break;
      default:
        break;
    }
  }
}

dialog::ScrollPosition scroll_position(const FileSelector& selector) {
  return {selector.first_shown, selector.layout.visible_rows,
          static_cast<int>(selector.entries.size())};
}

// Moves only the view. The highlight may leave it, and the next key that moves the highlight
// brings the view back to it.
void scroll_by(FileSelector& selector, int rows) {
  selector.first_shown += rows;
  int count = static_cast<int>(selector.entries.size());
  selector.first_shown =
      std::clamp(selector.first_shown, 0, std::max(0, count - selector.layout.visible_rows));
}

// --- Drawing, in the colours of the alert box (slot 4) and its buttons (slot 8)

using dialog::Colours;
using dialog::text_bottom;

constexpr int frame_px = 2;
constexpr Colours box_colours_if_unset{white, black};
constexpr Colours button_colours_if_unset{yellow, red};
// The name field and the list have colours of their own, which do not follow the interface slots.
constexpr Colours field_colours{black, white};
constexpr Colours selection_colours{white, blue};
constexpr Colours unfocused_selection_colours{white, dark_grey};

void draw_cells(Framebuffer& screen, int x, int y_bottom, std::string_view cells, Colours colours,
                int height_px) {
  TextStyle style;
  style.foreground = colours.text;
  style.background = colours.background;
  style.mode = runtime::DrawMode::replace;
  style.height_px = height_px;
  screen.draw_text(x, y_bottom, cells, style);
}

void draw_name_field(Framebuffer& screen, const FileSelector& selector) {
  const SelectorLayout& layout = selector.layout;
  runtime::Rect field = layout.name_field;
  bool focused = selector.focus == SelectorFocus::name_field;
  dialog::fill_area(screen, field, white);
  dialog::draw_frame(screen, field, focused ? yellow : dark_grey, 1);
  std::string cells = cp437_of_utf8(selector.name);
  // The cursor counts bytes but the screen counts cells, so the part before the cursor is
  // converted by itself and measured. A two-byte letter before the cursor counts as one cell.
  std::size_t cursor_cell =
      cp437_of_utf8(std::string_view(selector.name).substr(0, selector.cursor)).size();
  // The part of a long name around the cursor.
  std::size_t first =
      cursor_cell >= layout.name_field_chars ? cursor_cell - layout.name_field_chars + 1 : 0;
  // With 43 cells and the cursor at cell 50, the part shown starts at cell 8 and the cursor stands
  // in the last cell, 42. With the cursor in the first 43 cells the name is shown from its start.
  std::string shown = cells.substr(first, layout.name_field_chars);
  int x = field.left + 4;
  int y_bottom = text_bottom(field, layout.char_height_px);
  // A selected name is shown in the selection colours without a cursor. When it is empty there is
  // nothing to colour, and the cursor is drawn as usual.
  if (selector.name_selected && !shown.empty()) {
    draw_cells(screen, x, y_bottom, shown,
               focused ? selection_colours : unfocused_selection_colours, layout.char_height_px);
    return;
  }
  draw_cells(screen, x, y_bottom, shown, field_colours, layout.char_height_px);
  if (focused) {
    int cursor_x = x + dialog::char_width_px * static_cast<int>(cursor_cell - first);
    screen.fill_rect(cursor_x, field.top + 3, cursor_x + 1, field.top + field.height - 4, black,
                     runtime::DrawMode::replace);
  }
}

void draw_list(Framebuffer& screen, const FileSelector& selector, Colours box) {
  const SelectorLayout& layout = selector.layout;
  runtime::Rect list = layout.list;
  bool focused = selector.focus == SelectorFocus::list;
  dialog::fill_area(screen, list, white);
  dialog::draw_frame(screen, list, focused ? yellow : dark_grey, 1);
  for (int row = 0; row < layout.visible_rows; ++row) {
    int index = selector.first_shown + row;
    runtime::Rect row_area{list.left + 2, layout.list_first_row_top + row * layout.row_height_px,
                           list.width - 4, layout.row_height_px};
    // Rows past the last entry stay white. The first of them shows the listing error, if there is
    // one, in red and in brackets.
    if (index >= static_cast<int>(selector.entries.size())) {
      if (!selector.listing_error.empty() && index == static_cast<int>(selector.entries.size())) {
        draw_cells(screen, layout.list_text_left, text_bottom(row_area, layout.char_height_px),
                   cut_to("(" + selector.listing_error + ")", layout.list_chars), {red, white},
                   layout.char_height_px);
      }
      continue;
    }
    const SelectorEntry& entry = selector.entries[static_cast<std::size_t>(index)];
    std::string cells = cp437_of_utf8(entry.name);
    // Added before the text is cut, so the slash of a long directory name can give way to the
    // marker.
    if (entry.kind != EntryKind::file) cells += '/';
    Colours colours = field_colours;
    if (index == selector.highlighted) {
      colours = focused ? selection_colours : unfocused_selection_colours;
      // Fills the row to its full width, as the text covers only its own cells. The highlight
      // stays visible in grey while the name field has the focus.
      dialog::fill_area(screen, row_area, colours.background);
    }
    draw_cells(screen, layout.list_text_left, text_bottom(row_area, layout.char_height_px),
               cut_to(cells, layout.list_chars), colours, layout.char_height_px);
  }
  dialog::draw_scroll_bar(screen, dialog::lay_out_scroll_bar(layout.scroll_bar),
                          scroll_position(selector), box.background, layout.char_height_px);
}

// Paints the entire dialog from the background up, so nothing of the state before can remain on
// the screen.
void draw_selector(Machine& machine, const FileSelector& selector, std::string_view title) {
  Framebuffer& screen = machine.screen;
  const SelectorLayout& layout = selector.layout;
  Colours box = dialog::slot_colours(machine, 4, box_colours_if_unset);
  Colours buttons = dialog::slot_colours(machine, 8, button_colours_if_unset);
  int height_px = layout.char_height_px;
  dialog::fill_area(screen, layout.dialog, box.background);
  dialog::draw_frame(screen, layout.dialog, box.text, frame_px);

  dialog::fill_area(screen, layout.title_band, box.text);
  // The band is 436 pixels wide and holds 54 cells; leaving out two keeps 10 pixels free on each
  // side of a title of full length.
  std::string title_cells =
      cut_to(std::string(title), static_cast<std::size_t>(layout.title_band.width / 8 - 2));
  int title_x =
      layout.title_band.left + (layout.title_band.width - dialog::text_width_px(title_cells)) / 2;
  draw_cells(screen, title_x, text_bottom(layout.title_band, height_px), title_cells,
             {box.background, box.text}, height_px);

  draw_cells(screen, layout.labels_x, layout.folder_y_bottom, "Folder:", box, height_px);
  // The folder keeps its end, where the current directory stands, while the mask below keeps its
  // start.
  draw_cells(screen, layout.values_x, layout.folder_y_bottom,
             tail_of(cp437_of_utf8(selector.directory), layout.folder_chars), box, height_px);
  draw_cells(screen, layout.labels_x, layout.name_y_bottom, "Name:", box, height_px);
  draw_name_field(screen, selector);
  draw_cells(screen, layout.labels_x, layout.files_y_bottom, "Files:", box, height_px);
  draw_cells(screen, layout.values_x, layout.files_y_bottom,
             cut_to(cp437_of_utf8(selector.mask), layout.folder_chars), box, height_px);
  draw_list(screen, selector, box);
  dialog::draw_button(screen, layout.ok_button, dialog::parse_marked_text("OK"), buttons,
                      dialog::ButtonLook::default_choice, height_px);
  dialog::draw_button(screen, layout.cancel_button, dialog::parse_marked_text("Cancel"), buttons,
                      dialog::ButtonLook::plain, height_px);
  machine.drawn();
}

// The selector as the modal loop runs it: drawn anew after each key or left click that leaves
// it open.
class SelectorDialog : public dialog::Dialog {
 public:
  // Holds the selector by reference and the title as a view, so both must outlive the dialog.
  SelectorDialog(Machine& machine, FileSelector& selector, std::string_view title)
      : machine_(machine), selector_(selector), title_(title) {}

  runtime::Rect area() const override { return selector_.layout.dialog; }

  void draw() override { draw_selector(machine_, selector_, title_); }

  dialog::AfterInput take_key(std::uint16_t key_word) override {
    // Handled here because the clipboard is reached through the machine, which the functions
    // working on the selector do not know.
    if (key_word == runtime::key::shift_insert) {
      paste_into_name(selector_, machine_.backend().clipboard_text());
    } else {
      selector_key(selector_, key_word);
    }
    return after_change();
  }

  dialog::AfterInput take_press(const ButtonPress& press) override {
    if ((press.buttons & dialog::left_button) == 0) return dialog::AfterInput::stay;
    selector_click(selector_, press.x, press.y, machine_.now_us());
    return after_change();
  }

 private:
  // Both kinds of input end here, so a change of outcome closes the dialog whichever of them
  // caused it. While it stays open it is drawn again even if the key changed nothing.
  dialog::AfterInput after_change() {
    if (selector_.outcome != SelectorOutcome::open) return dialog::AfterInput::close;
    draw();
    return dialog::AfterInput::stay;
  }

  Machine& machine_;
  FileSelector& selector_;
  std::string_view title_;
};

}  // namespace

SelectorLayout selector_layout(runtime::ScreenMode mode) {
  const ScreenGeometry screen = geometry_of(mode);
  SelectorLayout layout;
  layout.char_height_px = screen.char_height_px;
  // The 350-line mode has room for fewer rows; the rest of the layout follows from this number.
  layout.visible_rows = mode == runtime::ScreenMode::graphics_640x350 ? 6 : 12;
  constexpr int width = 440;
  constexpr int padding = 12;
  // The 176 is made up of 104 down to the list, 4 for its edges, 14 above the buttons, 28 for the
  // buttons and 26 below them. A change to one of the offsets below has to be made here too.
  int height = 176 + layout.visible_rows * layout.row_height_px;
  // Centred on the screen, but not higher than the lower edge of the menu bar.
  int top = std::max(menu_bar_height_px, (screen.height_px - height) / 2);
  layout.dialog = {(screen.width_px - width) / 2, top, width, height};
  int left = layout.dialog.left + frame_px;
  int inner_width = width - 2 * frame_px;
  layout.title_band = {left, top + frame_px, inner_width, 20};
  layout.labels_x = layout.dialog.left + padding;
  // "Folder:", the longest label, has seven characters, so one cell stays free after it.
  layout.values_x = layout.labels_x + 8 * dialog::char_width_px;
  int right = layout.dialog.left + width - padding;
  layout.folder_y_bottom = top + 44;
  // Starts 4 pixels further left because the text is drawn 4 pixels inside the field; the name
  // then lines up with the folder and the mask.
  layout.name_field = {layout.values_x - 4, top + 52, right - layout.values_x + 4, 22};
  layout.name_y_bottom = text_bottom(layout.name_field, layout.char_height_px);
  layout.files_y_bottom = top + 96;
  int list_top = top + 104;
  // Two pixels above the rows and two below, which keep them clear of the frame.
  int list_height = layout.visible_rows * layout.row_height_px + 4;
  layout.list = {layout.labels_x, list_top, right - dialog::scroll_bar_width_px - layout.labels_x,
                 list_height};
  layout.scroll_bar = {right - dialog::scroll_bar_width_px, list_top, dialog::scroll_bar_width_px,
                       list_height};
  layout.list_first_row_top = list_top + 2;
  layout.list_text_left = layout.list.left + 8;
  int buttons_top = list_top + list_height + 14;
  layout.ok_button = {layout.dialog.left + 80, buttons_top, 112, 28};
  layout.cancel_button = {layout.dialog.left + width - 80 - 112, buttons_top, 112, 28};
  // The field is 440 - 12 - 76 + 4 = 356 pixels wide, which gives 346 / 8, so 43 whole cells.
  layout.name_field_chars = static_cast<std::size_t>((layout.name_field.width - 10) / 8);
  // The text starts 8 pixels into the list, and at least 4 stay free on the right.
  layout.list_chars = static_cast<std::size_t>((layout.list.width - 12) / 8);
  layout.folder_chars = static_cast<std::size_t>((right - layout.values_x) / 8);
  return layout;
}

// The mask must cover the whole name, and case is ignored for plain letters. It compares bytes, so
// a "?" stands for one byte of a UTF-8 name. A dot has no special meaning: "*.*" does not match a
// name without one.
bool mask_matches(std::string_view mask, std::string_view name) {
  // The usual backtracking match: a "*" remembers where it stood and gives up one more
  // character each time what follows fails.
  std::size_t m = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_n = 0;
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      star_n = n;
    } else if (m < mask.size() && (mask[m] == '?' || same(mask[m], name[n]))) {
      ++m;
      ++n;
    } else if (star != std::string_view::npos) {
      // With "*.txt" and "a.txt.txt", the first ".txt" matches but the mask ends before the name
      // does. The star then takes in more, until the last ".txt" is tried and both end together.
      m = star + 1;
      n = ++star_n;
    } else {
      // Without an earlier star nothing can be given up, so one mismatch decides.
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // Stars left at the end match nothing at all, so "*" also fits an empty name.
  return m == mask.size();
}

FileSelector open_file_selector(std::string_view path_with_mask, std::string_view default_name,
                                runtime::ScreenMode mode) {
  FileSelector selector;
  // Must be set before the first listing, as the number of visible rows decides how far the view
  // scrolls.
  selector.layout = selector_layout(mode);
  std::string path = absolute(path_with_mask, current_directory() + "/");
  std::size_t slash = path.rfind('/');
  std::string directory = path.substr(0, slash + 1);
  selector.mask = path.substr(slash + 1);
  // A path that is empty or ends in "/" shows all files that are not hidden.
  if (selector.mask.empty()) selector.mask.push_back('*');
  // If the directory does not exist, the current one is listed instead; the mask from the path
  // still applies.
  if (!is_directory(directory)) directory = current_directory() + "/";
  // change_directory() fills the name field from this, so it has to be set first.
  selector.default_name = std::string(default_name);
  change_directory(selector, directory, "");
  return selector;
}

// Esc, Tab, Shift+Tab and Enter are dealt with here for both parts of the dialog; other keys go to
// the part with the focus.
void selector_key(FileSelector& selector, std::uint16_t key_word) {
  dialog::KeyMeaning meaning = dialog::meaning_of(key_word);
  if (meaning == dialog::KeyMeaning::escape) {
    selector.outcome = SelectorOutcome::cancelled;
    // An empty result is how the caller learns that nothing was chosen.
    selector.result.clear();
  } else if (meaning == dialog::KeyMeaning::next || meaning == dialog::KeyMeaning::previous) {
    // There are only two places for the focus, so going forward and going back are the same step.
    selector.focus = selector.focus == SelectorFocus::name_field ? SelectorFocus::list
                                                                 : SelectorFocus::name_field;
  } else if (meaning == dialog::KeyMeaning::enter) {
    if (selector.focus == SelectorFocus::list) {
      open_entry(selector, selector.highlighted);
    } else {
      accept_name(selector);
    }
  } else if (selector.focus == SelectorFocus::name_field) {
    name_field_key(selector, key_word);
  } else {
    list_key(selector, key_word);
  }
}

// Inserts the text at the cursor, or in place of a selected name. Characters CP437 cannot show are
// kept in the name and only displayed as "?".
void paste_into_name(FileSelector& selector, std::string_view utf8) {
  selector.focus = SelectorFocus::name_field;
  if (selector.name_selected) set_name(selector, "", false);
  for (std::size_t at = 0; at < utf8.size();) {
    charset::DecodedCharacter character = charset::decode_character(utf8, at);
    // Stops at the first control character or broken sequence and keeps what went in before it, so
    // of several lines only the first is pasted.
    if (!character.valid || character.code_point < 0x20 || character.code_point == 0x7F) return;
    selector.name.insert(selector.cursor, utf8.substr(at, character.length));
    selector.cursor += character.length;
    at += character.length;
  }
}

void selector_click(FileSelector& selector, int x, int y, std::int64_t now_us) {
  const SelectorLayout& layout = selector.layout;
  if (dialog::contains(layout.ok_button, x, y)) {
    // Takes the name field even when the list has the focus, unlike Enter, which would open the
    // highlighted entry.
    accept_name(selector);
  } else if (dialog::contains(layout.cancel_button, x, y)) {
    selector.outcome = SelectorOutcome::cancelled;
    selector.result.clear();
  } else if (dialog::contains(layout.name_field, x, y)) {
    // Gives the field the focus but leaves the cursor and the selection where they were.
    selector.focus = SelectorFocus::name_field;
  } else if (dialog::contains(layout.scroll_bar, x, y)) {
    scroll_by(selector, dialog::rows_to_scroll(dialog::lay_out_scroll_bar(layout.scroll_bar),
                                               scroll_position(selector), x, y));
  } else if (dialog::contains(layout.list, x, y) && y >= layout.list_first_row_top) {
    int row = (y - layout.list_first_row_top) / layout.row_height_px;
    // Clicks are remembered by entry and not by row, so after scrolling a click on the same spot
    // is not taken for a second click on the entry.
    int index = selector.first_shown + row;
    if (row >= selector.layout.visible_rows || index >= static_cast<int>(selector.entries.size()))
      return;
    selector.focus = SelectorFocus::list;
    bool twice =
        index == selector.last_clicked && now_us - selector.last_click_us <= double_click_us;
    selector.last_clicked = index;
    selector.last_click_us = now_us;
    if (twice) {
      // Forgotten before opening, so that a third quick click starts a new pair.
      selector.last_clicked = -1;
      open_entry(selector, index);
    } else {
      int first_shown = selector.first_shown;
      highlight(selector, index);
      // The clicked row is in view already, so the list stays where it is and the second click of
      // a pair meets the same entry.
      selector.first_shown = first_shown;
    }
  }
}

// Returns the accepted path, which ends in "/" when a directory was chosen by an empty name, or an
// empty text when the dialog was cancelled.
std::string run_file_selector(Machine& machine, std::string_view title,
                              std::string_view path_with_mask, std::string_view default_name) {
  // Declared before the dialog, which refers to it, and read again once the loop has ended.
  FileSelector selector = open_file_selector(path_with_mask, default_name, machine.screen.mode());
  SelectorDialog dialog(machine, selector, title);
  dialog::run_modal(machine, dialog);
  machine.forget_presses();
  return selector.result;
}

}  // namespace platform
