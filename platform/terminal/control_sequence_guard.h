#pragma once
// Stands in front of libvterm and keeps out of its parser what it cannot take. libvterm 0.1.4
// writes past its table of 16 parameters when a control sequence has more (a crash on ESC [
// and 17 colons): the guard drops every parameter after the 16th, and digits beyond nine of
// one parameter, as terminals ignore them. It takes the UTF-8 forms of the C1 controls
// (U+0080-U+009F, C2 80 to C2 9F, even with controls between the two bytes) for characters of
// width -1, and in insert mode moves memory by a negative size: the guard drops the second
// byte, so that no such character is ever formed. Everything else passes unchanged. It follows the
// sequences across calls, so that one split over two reads is guarded the same.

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
  // Whether the byte goes on to the library.
  bool keeps(unsigned char byte);
  void start_sequence();

  State state_ = State::text;
  int separators_ = 0;
  int digits_ = 0;
  bool dropping_ = false;
  // Whether the last byte of 80 and up that went on was C2, which a byte of 80 to 9F would
  // make a C1 control.
  bool after_c2_ = false;
};

}  // namespace platform::terminal
