#pragma once
// Stands in front of libvterm and keeps out of its parser what it cannot take: libvterm 0.1.4
// writes past its table of 16 parameters when a control sequence has more (a crash on
// ESC [ and 17 colons). The guard drops every parameter after the 16th, and digits beyond
// nine of one parameter, as terminals ignore them; everything else passes unchanged. It
// follows the sequences across calls, so that one split over two reads is guarded the same.

#include <string>
#include <string_view>

namespace platform::terminal {

class ControlSequenceGuard {
 public:
  // The parameters the library's table has room for, and the digits of one that keep its
  // value within the library's numbers.
  static constexpr int most_parameters = 16;
  static constexpr int most_digits = 9;

  // The bytes as the library may take them: `bytes` itself when nothing was dropped, else a
  // view of `kept`, which holds them until the next call.
  std::string_view pass(std::string_view bytes, std::string& kept);

 private:
  enum class State { text, after_c2, escape, parameters };

  // Whether the byte goes on to the library.
  bool take(unsigned char byte);
  void start_sequence();

  State state_ = State::text;
  int separators_ = 0;
  int digits_ = 0;
  bool dropping_ = false;
};

}  // namespace platform::terminal
