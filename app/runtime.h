#pragma once
// The run-time services: the one interface between Kelmar's own code and the machine.
// Everything the program needs from the screen, the keyboard, the mouse, the clock, the
// speaker and the file system crosses here; the implementations live in platform/.
//
// Coordinates given to the drawing services are pixels of output window 0, whose origin is
// screen pixel (0, 20), just below the menu bar. Texts are CP437 bytes, one byte a character.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

// ---------------------------------------------------------------------------------------------
// Screen

enum class ScreenMode : int {
  text_80x25 = 0x03,  // 80 x 25 cells of 8 x 16 pixels (640 x 400)
  graphics_640x350 = 0x10,
  graphics_640x480 = 0x12,
};

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The 16 colour numbers of the palette the program draws with.
namespace colour {
inline constexpr int black = 0;
inline constexpr int blue = 1;
inline constexpr int green = 2;
inline constexpr int cyan = 3;
inline constexpr int red = 4;
inline constexpr int magenta = 5;
inline constexpr int brown = 6;
inline constexpr int light_grey = 7;
inline constexpr int dark_grey = 8;
inline constexpr int light_blue = 9;
inline constexpr int light_green = 10;
inline constexpr int light_cyan = 11;
inline constexpr int light_red = 12;
inline constexpr int light_magenta = 13;
inline constexpr int yellow = 14;
inline constexpr int white = 15;
}  // namespace colour

// Class of the display adapter: 3 means EGA or better (the only class this platform answers,
// unless a test asks for another).
int display_adapter_class();

// Whether a mouse answers its reset.
bool mouse_installed();

// Sets a screen mode and clears the screen. The graphics modes clear to colour 0 and reset
// the drawing state of output window 0; the text mode clears every cell to blank, light grey
// on black, with the text cursor at row 1, column 1.
void set_screen_mode(ScreenMode mode);
ScreenMode screen_mode();

// The 16 colour registers. Values are full 8-bit intensities.
Rgb colour_register(int index);
void set_colour_register(int index, Rgb value);

// ---------------------------------------------------------------------------------------------
// Output window 0 (the graphics screen below the menu bar)

enum class DrawMode : int {
  replace = 1,       // text paints its whole cell, background included
  exclusive_or = 3,  // every set pixel turns the pixel under it from colour c to c XOR 15
  reverse = 4,       // only the set pixels are painted, in the text colour
};

enum class CharHeight { automatic, eight_pixels };

enum class LineStyle { solid, dashed, dotted };

enum class FillPattern { solid, hollow, hatched };

enum class PointerShape : int { arrow = 0, busy = 2, pointing_hand = 3 };

// Selects output window 0 as the target of drawing (after a window of the window service).
void select_output_window_0();

// The work area of output window 0 in screen pixels: (0, 20, 640, 460) in the 640 x 480 mode,
// (0, 20, 640, 330) in the 640 x 350 mode.
Rect work_area();

// Fills output window 0 with the background colour of interface colour slot 6 and takes the
// text colours from that slot.
void clear_output_window();

// Text colours of graphic text; set_text_colour changes the foreground alone.
void set_text_colours(int foreground, int background);
void set_text_colour(int foreground);
// The colours as a packed attribute: foreground in the high four bits, background in the low
// four (so 7 is black on light grey, 0x1E blue on yellow).
void set_packed_text_colours(int attribute);

void set_draw_mode(DrawMode mode);
void set_text_bold(bool bold);
// Automatic is 16 pixels in the 640 x 480 mode and 14 in the 640 x 350 mode.
void set_char_height(CharHeight height);
int char_height_px();

// Graphic text at x, with y the bottom pixel row of the character cells.
void draw_text(int x, int y, std::string_view text);

void set_line_style(LineStyle style, int width_px);
void set_fill_pattern(FillPattern pattern);
// A line in the colour, in the current drawing mode, style and width; both ends included.
void draw_line(int x1, int y1, int x2, int y2, int colour);
// A filled rectangle, corners included, in the colour and the current fill pattern and mode.
void fill_rect(int x1, int y1, int x2, int y2, int colour);

// Interface colour slots (0 menu bar, 1 menus, 2 popups, 4 alerts, 6 window, 8 alert buttons):
// the first colour is the foreground, the second the background.
void set_interface_colours(int slot, int first, int second);

void set_pointer_shape(PointerShape shape);
void hide_pointer();
void show_pointer();

// ---------------------------------------------------------------------------------------------
// Menu bar and the event step

// Installs the menu bar from an entry list: for each menu a title, its entries and "";
// a second "" ends the bar. "_" marks the hot letter of an entry, an entry beginning "~" is
// a separator. The bar is drawn at once in the colours of slot 0, its menus in those of slot 1.
void install_menu_bar(const std::vector<std::string>& entries);

using MenuHandler = void (*)(int entry_index);
using KeyHandler = void (*)(int key_code);
using ButtonHandler = void (*)();

// The handlers that event_step calls.
void set_event_handlers(MenuHandler on_menu, KeyHandler on_key, ButtonHandler on_button);

// Takes at most one event and hands it to its handler: a menu entry chosen in the bar (F1 or
// a click on a title opens a menu), a key (scan code x 256 + character code), or a mouse
// button pressed off the bar. Returns at once when there is no event, having given the
// processor to the system for a moment.
void event_step();

// ---------------------------------------------------------------------------------------------
// Dialogs

// The alert box. Icon 0 none, 1 information, 2 question, 3 stop. In the text "|" splits the
// lines (16 at most), "\" makes the next character literal and "_" marks the next character as
// a hot letter; the buttons are split at "|" likewise. Enter chooses the default button (from
// 1), a hot letter (alone or with Alt) or a click chooses its button, Esc gives 0. The screen
// under the box is restored when it closes.
int alert(int icon, std::string_view text, int default_button, std::string_view buttons);

// The file selector: a dialog titled `title` on the directory and mask of `path_with_mask`
// (such as "/home/ann/recipes/*.idx"), its name field holding `default_name`, selected.
// Returns the full path chosen; "" when cancelled; a path ending in "/" when no file name was
// given.
std::string select_file(std::string_view title, std::string_view path_with_mask,
                        std::string_view default_name);

// ---------------------------------------------------------------------------------------------
// Keyboard, mouse, bell

// The key reader: "" when no key is waiting, one character for an ordinary key, or character 0
// followed by the scan code for an extended key. It never waits for a key, but an empty read
// gives the processor to the system for a moment.
std::string read_key();

struct MouseState {
  int x = 0;  // relative to output window 0
  int y = 0;
  int buttons = 0;  // 1 left, 2 right, 3 both
};

// The pointer position and the buttons held; a button pressed and let go since the last read
// still reads as held once, so that no click is missed.
MouseState mouse_state();

// Character 7 written to the screen: a short beep.
void bell();

// ---------------------------------------------------------------------------------------------
// Clock and sound (one tick is 65536 / 1193182 s, 18.2 a second)

// A square-wave tone; it returns when the tone ends. Duration 0 lasts to the next tick.
void tone(int frequency_hz, int duration_ticks);

// Lets the given number of ticks pass.
void pause(int ticks);

// Ticks since the program started.
std::int64_t clock_ticks();

// "MM/DD/YYYY" and "HH:MM:SS".
std::string date_text();
std::string time_text();

// ---------------------------------------------------------------------------------------------
// Directories, memory and the configuration file

// The current directory as a native path, without a trailing "/" except at the root.
std::string current_directory();
// Changes the current directory; false when that fails.
bool change_directory(std::string_view path);

// The free-memory figure from which the record capacity is computed, in bytes.
std::int64_t free_memory_bytes();

// ---------------------------------------------------------------------------------------------
// Files: numbered channels on files or devices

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

// Opens a channel (1 to 9). Output to a regular file goes to a new file beside it, which
// close_file syncs and puts in its place, so that the old file stays whole until the new one
// is; the new file keeps the old one's permission bits, and a symbolic link is written
// through. A device is written directly; append mode appends.
FileStatus open_file(int channel, std::string_view path, FileMode mode);
// Opens an output channel as open_file does; its close_file keeps the file that the new one
// replaces under backup_path (which it takes over from any file of that name), and only once
// the new file is whole. Refused when backup_path names the file itself, a directory, or when
// the old file is not a regular file. Whatever fails, both old files stay as they were.
FileStatus open_file_keeping_backup(int channel, std::string_view path,
                                    std::string_view backup_path);
// Closes a channel, putting an output file in place; a channel that is not open is left alone.
// When a write or the close fails, the new file is removed and nothing on disk has changed.
FileStatus close_file(int channel);

// One field of an input channel: up to the next comma outside double quotes or the line end;
// a field in double quotes loses them and keeps its commas; a CR before the LF is dropped;
// at most 256 characters are kept. A field that reaches the end of the file is what was read.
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
};

// The line loader: reads lines from an input channel into the sink until the file ends or
// max_lines are stored. A line ends at LF, one CR before it is dropped; a line longer than 261
// characters is stored in pieces of at most 261; text after the last LF is not stored.
LineLoad load_lines(int channel, std::int64_t max_lines, LineSink& sink);

// ---------------------------------------------------------------------------------------------
// Text services

// What the number reader found at the start of a text: how many characters form the number
// (leading blanks included; 0 when the text does not begin with one) and its value.
struct NumberRead {
  int length = 0;
  double value = 0.0;
};

// The number reader: after any leading blanks, an optional sign, decimal digits and an
// optional fraction ("12", "-3", "+4.5", "7.", ".25"). What follows the number is not read.
NumberRead read_number(std::string_view text);

// Case conversion of CP437 text: A-Z to a-z and the eight capitals 128, 154, 144, 142, 143,
// 146, 153 and 165 to their small letters 135, 129, 130, 132, 134, 145, 148 and 164, or the
// other way; every other byte is kept.
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

}  // namespace runtime
