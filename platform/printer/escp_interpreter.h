#pragma once
// What an Epson-compatible 9-pin printer prints from an ESC/P byte stream: bytes in, pages
// of placed text out. It knows 11-inch continuous paper at 6 lines an inch, 10 and 12
// characters an inch, the margins, the skip over the perforation, underline, double strike and
// emphasis, the line and form feeds, and the reset. Every other command is taken with its
// parameters and prints nothing; so do the control bytes it does not know. Pages are at most 22
// inches long, as on the printer. Characters are the printer's graphics table, CP437.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::printer {

// Positions are in the printer's own steps from the top left of the printable area.
inline constexpr int horizontal_units_per_inch = 120;
inline constexpr int vertical_units_per_inch = 216;
inline constexpr int page_length_units = 11 * vertical_units_per_inch;
inline constexpr int right_edge_units = 8 * horizontal_units_per_inch;

// Characters printed side by side in one style.
struct PrintedText {
  int x = 0;       // the first character's left edge
  int y = 0;       // the top of its line
  int pitch = 12;  // the width of each character: 12 at 10 an inch, 10 at 12 an inch
  bool bold = false;
  bool underline = false;
  std::string text;  // CP437 bytes
  friend bool operator==(const PrintedText&, const PrintedText&) = default;
};

struct Page {
  std::vector<PrintedText> texts;
};

class EscpInterpreter {
 public:
  EscpInterpreter();

  // Takes the next bytes of the stream; a command may be split across calls.
  void feed(std::string_view bytes);
  // The pages ejected since the last call.
  std::vector<Page> take_pages();
  // The end of the stream: the page in the printer counts when anything is printed on it.
  void finish();

 private:
  struct Style {
    int pitch = 12;
    int left = 0;
    int right = right_edge_units;
    int line_spacing = vertical_units_per_inch / 6;
    int page_length = page_length_units;
    int skip = 0;  // left blank at the bottom of each page
    bool underline = false;
    bool double_strike = false;
    bool emphasized = false;
  };

  // How many bytes the command at the start of `bytes` takes; 0 when it is not complete yet.
  std::size_t command_length(std::string_view bytes) const;
  void obey(std::string_view command);
  void escape(std::string_view command);
  void print_character(char byte);
  void carriage_return();
  void line_feed(int units);
  void form_feed();

  Style style_;
  int x_ = 0;
  int y_ = 0;
  Page page_;
  std::vector<Page> ejected_;
  std::string pending_;                 // the start of a command that is not complete yet
  std::uint32_t image_bytes_left_ = 0;  // graphics data still to be passed over
};

// A whole stream at once.
std::vector<Page> interpret(std::string_view stream);

}  // namespace platform::printer
