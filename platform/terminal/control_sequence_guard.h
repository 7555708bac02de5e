#pragma once
// Stands in front of libvterm and keeps out of its parser what it cannot take.
//
// libvterm 0.1.4 writes past its table of 16 parameters when a control sequence has more (a
// crash on ESC [ and 17 colons): the guard drops every parameter after the 16th, and digits
// beyond nine of one parameter, as terminals ignore them.
//
// Its UTF-8 decoder keeps a half-read character across controls, escape sequences and bytes it
// skips (FE, FF), so that C2, FF, CR and 9B make the C1 control U+009B, a character of width
// -1 that in insert mode moves memory by a negative size. So the guard lets through UTF-8 only
// as it should be: every character whole, in one call, and never a C1 control (U+0080 to
// U+009F, dropped); whatever is not well-formed (a byte out of place, an overlong form, a
// surrogate, a code point past U+10FFFF, a character cut by a control) becomes U+FFFD. A
// character split between two calls is held back until it is whole. C0 controls and escape
// sequences pass as they come.
//
// It follows the sequences across calls, so that one split over two reads is guarded the same.

#include <string>
#include <string_view>

namespace platform::terminal {

class ControlSequenceGuard {
 public:
  // The parameters the library's table has room for, and the digits of one that keep its
  // value within the library's numbers.
  static constexpr int most_parameters = 16;
  static constexpr int most_digits = 9;

  // The bytes as the library may take them: `bytes` itself when nothing changed, else a view
  // of `kept`, which holds them until the next call.
  std::string_view pass(std::string_view bytes, std::string& kept);

 private:
  enum class State { text, escape, parameters };

  void take(unsigned char byte, std::string& kept);
  void start_character(unsigned char byte, std::string& kept);
  void finish_character(std::string& kept);
  // Whether a byte below 80 goes on to the library.
  bool keeps(unsigned char byte);
  void start_sequence();

  State state_ = State::text;
  int separators_ = 0;
  int digits_ = 0;
  bool dropping_ = false;

  // The UTF-8 character being read: its bytes so far, how many it still needs, and the range
  // its next byte must be in.
  char character_[4] = {};
  int character_size_ = 0;
  int still_needed_ = 0;
  unsigned char lowest_next_ = 0x80;
  unsigned char highest_next_ = 0xBF;
};

}  // namespace platform::terminal
