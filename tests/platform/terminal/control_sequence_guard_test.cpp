// The guard in front of libvterm: control sequences keep at most the parameters the library
// has room for, whatever the bytes and however they are split between reads.

#include "platform/terminal/control_sequence_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/terminal_state.h"

namespace {

using platform::terminal::ControlSequenceGuard;

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// "1;2;...;N" and its final byte.
std::string numbered_parameters(int count) {
  std::string text;
  // The separator goes in front of each number after the first, so three numbers give "1;2;3" with
  // no trailing ";", and a count of 0 gives an empty text.
  for (int i = 1; i <= count; ++i) text += (i > 1 ? ";" : "") + std::to_string(i);
  return text;
}

struct GuardCase {
  const char* name;
  // The cases fill this from string literals, which end at the first NUL, so a case with a NUL
  // byte would need an explicit length.
  std::string bytes;
  std::string passed;
};

// Feeds the bytes through one guard and joins what comes out. The piece size must be above 0, or
// the loop would not advance. Nothing is flushed at the end, so a character still incomplete there
// is missing from the result.
std::string passed_in_pieces(const std::string& bytes, std::size_t piece) {
  // One guard serves all the pieces, because a sequence or character begun in one call has to be
  // continued in the next.
  ControlSequenceGuard guard;
  std::string passed;
  std::string kept;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    // The last piece may be shorter, as substr stops at the end of the text. The output is
    // appended at once, before the next call gets the same buffer again.
    passed += guard.pass(std::string_view(bytes).substr(at, piece), kept);
  }
  return passed;
}

TEST(ControlSequenceGuard, KeepsTheFirstSixteenParametersOfASequenceInAnySplit) {
  const std::string sixteen = numbered_parameters(16);
  // Sixteen parameters have fifteen separators between them, and ":" counts like ";". In the case
  // of a thousand "1;", fifteen pairs and the sixteenth "1" pass, then the rest is dropped up to
  // the "H". Control bytes after the limit still pass, hence the five extra newlines.
  const std::vector<GuardCase> cases = {
      {"plain text", "hello; 1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18\r\n",
       "hello; 1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18\r\n"},
      {"sixteen parameters", "\x1b[" + sixteen + "m", "\x1b[" + sixteen + "m"},
      {"seventeen parameters", "\x1b[" + numbered_parameters(17) + "mX", "\x1b[" + sixteen + "mX"},
      {"seventeen colons", "\x1b[" + repeated(":", 17), "\x1b[" + repeated(":", 15)},
      {"a thousand separators", "\x1b[" + repeated("1;", 1000) + "H",
       "\x1b[" + repeated("1;", 15) + "1H"},
      {"private marker and intermediate kept", "\x1b[?" + numbered_parameters(20) + " q",
       "\x1b[?" + sixteen + " q"},
      {"DCS parameters", "\x1bP" + repeated(";", 20) + "q;;;\x1b\\",
       "\x1bP" + repeated(";", 15) + "q;;;\x1b\\"},
      {"ten digits become nine", "\x1b[12345678901A", "\x1b[123456789A"},
      {"final byte ends the count",
       "\x1b[" + repeated(";", 15) + "m\x1b[" + repeated(";", 15) + "m",
       "\x1b[" + repeated(";", 15) + "m\x1b[" + repeated(";", 15) + "m"},
      {"ESC breaks a sequence off", "\x1b[" + repeated(";", 10) + "\x1b[" + repeated(";", 15) + "m",
       "\x1b[" + repeated(";", 10) + "\x1b[" + repeated(";", 15) + "m"},
      {"CAN breaks a sequence off", "\x1b[;;;\x18;;;;;;;;;;;;;;;;;;;",
       "\x1b[;;;\x18;;;;;;;;;;;;;;;;;;;"},
      {"controls inside are kept", "\x1b[" + repeated(";\n", 20) + "m",
       "\x1b[" + repeated(";\n", 15) + repeated("\n", 5) + "m"},
      {"other escapes are not sequences", "\x1b(B;;;;;;;;;;;;;;;;;;;;\x1b]0;;;;;;;;;;;;;;;;;;;\x07",
       "\x1b(B;;;;;;;;;;;;;;;;;;;;\x1b]0;;;;;;;;;;;;;;;;;;;\x07"},
  };
  for (const GuardCase& test : cases) {
    // The first size hands over everything in one call, and size 1 splits between every two bytes.
    // The braces keep each element a std::size_t, since a plain 1 would leave the list without a
    // single type.
    for (std::size_t piece :
         {test.bytes.size() + 1, std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
      EXPECT_EQ(passed_in_pieces(test.bytes, piece), test.passed)
          << test.name << ", in pieces of " << piece;
    }
  }
}

// What the library's UTF-8 decoder gets: whole characters only, never a C1 control, and one
// U+FFFD for each piece that is not well-formed, so that it never holds half a character.
TEST(ControlSequenceGuard, PassesOnlyWellFormedUtf8WithoutC1ControlsInAnySplit) {
  const std::string bad = "\xef\xbf\xbd";
  // A cut but valid beginning such as E2 82 yields one replacement, while bytes that cannot begin
  // a character together yield one each: the overlong forms have 2 + 2 + 3 + 4 = 11 bytes and give
  // 11. C1 controls vanish without a replacement.
  const std::vector<GuardCase> cases = {
      {"characters of two, three and four bytes", "\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e",
       "\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e"},
      {"the edges of each length", "\xc2\xa0\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf4\x8f\xbf\xbf",
       "\xc2\xa0\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf4\x8f\xbf\xbf"},
      {"C1 controls go whole, their neighbours stay",
       "a\xc2\x9b" + repeated(";", 20) + "m\xc2\x80\xc2\x85\xc2\x9f\xc2\xa9",
       "a" + repeated(";", 20) + "m\xc2\xa9"},
      {"a lead byte, a skipped byte, a control, a continuation", "\x1b[4h\xc2\xff\r\x9b",
       "\x1b[4h" + bad + bad + "\r" + bad},
      {"a character cut by controls and an escape", "\xc2\r\n\x1b[m\x9b\x9b",
       bad + "\r\n\x1b[m" + bad + bad},
      {"a character cut by a new lead byte", "\xe2\x82\xc2\x85\xc2\xa9", bad + "\xc2\xa9"},
      {"a cut four-byte character before text",
       "\xf0\x9f\x98"
       "A",
       bad + "A"},
      {"stray continuation bytes, one each", "\x80\x9b\xbf", bad + bad + bad},
      {"overlong forms of C1 controls and of ESC", "\xc1\x9b\xc0\x9b\xe0\x82\x9b\xf0\x80\x82\x9b",
       repeated(bad, 11)},
      {"surrogates", "\xed\xa0\x80\xed\xbf\xbf", repeated(bad, 6)},
      {"past U+10FFFF and bytes that never occur", "\xf4\x90\x80\x80\xf5\xfe\xff",
       repeated(bad, 7)},
      {"a character not yet whole waits", "ab\xe2\x82", "ab"},
  };
  for (const GuardCase& test : cases) {
    // Sizes 1 to 3 between them cut a four-byte character after its first, second and third byte.
    for (std::size_t piece :
         {test.bytes.size() + 1, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      EXPECT_EQ(passed_in_pieces(test.bytes, piece), test.passed)
          << test.name << ", in pieces of " << piece;
    }
  }
}

class QuietClient : public platform::terminal::TerminalClient {
 public:
  void send_to_program(std::string_view) override {}
  void bell() override {}
  void damaged(platform::terminal::CellRect) override {}
};

// Without the guard the library writes past its parameters, or moves memory by a negative
// size for a C1 control in insert mode, and the program dies.
TEST(ControlSequenceGuard, TheTerminalTakesSequencesOfAnyLengthAndActsOnTheFirstSixteen) {
  // Declared before the state that is given it by reference, so it is destroyed after it.
  QuietClient client;
  auto state = platform::terminal::make_terminal_state(25, 80, client);
  state->take_output("\x1b[" + repeated(":", 17) + "m");
  state->take_output("\x1b[" + numbered_parameters(17) + "m");
  // No final byte yet: the next call continues this same sequence with 5000 more parameters before
  // its "m".
  state->take_output("\x1b[" + repeated("1;", 5000));
  state->take_output(repeated("2:", 5000) + "m\x1b[0m");
  // Insert mode is on here, and the trailing C2 waits for the 85 of the next call, which completes
  // another C1 control.
  state->take_output("\x1b[4h\xc2\x9b\xc2");
  state->take_output("\x85\xc2\r\x9b \x1b[4l\r\n");
  state->take_output("\x1b[4h\xc2\xff\r");
  state->take_output("\x9b\xe2\x82");
  // AC completes the character begun by E2 82. This line feed is the second, after the one two
  // calls earlier, so the text below lands in row 2.
  state->take_output("\xac\x1b[4l\r\n");
  // The red of the 16th parameter is taken, the blue of a 17th is not.
  state->take_output("\x1b[" + repeated("0;", 15) + "31mR\x1b[0m");
  // Sixteen "0;" make 34 the seventeenth parameter, so "B" is drawn with the sixteen resets alone.
  state->take_output("\x1b[" + repeated("0;", 16) + "34mB\x1b[0mok");
  EXPECT_EQ(state->row_text(2).substr(0, 4), "RBok");
  // The cell numbers red as 4, unlike the 1 in the sequence's 31.
  EXPECT_EQ(state->cell(2, 0).foreground, 4) << "red";
  EXPECT_EQ(state->cell(2, 1).foreground, 7) << "the default";
}

}  // namespace
