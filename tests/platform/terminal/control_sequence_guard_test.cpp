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
  for (int i = 1; i <= count; ++i) text += (i > 1 ? ";" : "") + std::to_string(i);
  return text;
}

struct GuardCase {
  const char* name;
  std::string bytes;
  std::string passed;
};

std::string passed_in_pieces(const std::string& bytes, std::size_t piece) {
  ControlSequenceGuard guard;
  std::string passed;
  std::string kept;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    passed += guard.pass(std::string_view(bytes).substr(at, piece), kept);
  }
  return passed;
}

TEST(ControlSequenceGuard, KeepsTheFirstSixteenParametersOfASequenceInAnySplit) {
  const std::string sixteen = numbered_parameters(16);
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
      {"C1 controls in UTF-8 lose their second byte, other characters stay",
       "a\xc2\x9b" + repeated(";", 20) + "m\xc2\x85\xc2\xa9\xc2\xc2\x9f\xc4\x80",
       "a\xc2" + repeated(";", 20) + "m\xc2\xc2\xa9\xc2\xc2\xc4\x80"},
      {"a C1 control with controls between its bytes", "\xc2\r\n\x1b[m\x9b\x9b", "\xc2\r\n\x1b[m"},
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
    for (std::size_t piece :
         {test.bytes.size() + 1, std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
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
  QuietClient client;
  platform::terminal::TerminalState state(25, 80, client);
  state.take_output("\x1b[" + repeated(":", 17) + "m");
  state.take_output("\x1b[" + numbered_parameters(17) + "m");
  state.take_output("\x1b[" + repeated("1;", 5000));
  state.take_output(repeated("2:", 5000) + "m\x1b[0m");
  state.take_output("\x1b[4h\xc2\x9b\xc2");
  state.take_output("\x85\xc2\r\x9b \x1b[4l\r\n");
  // The red of the 16th parameter is taken, the blue of a 17th is not.
  state.take_output("\x1b[" + repeated("0;", 15) + "31mR\x1b[0m");
  state.take_output("\x1b[" + repeated("0;", 16) + "34mB\x1b[0mok");
  EXPECT_EQ(state.row_text(1).substr(0, 4), "RBok");
  EXPECT_EQ(state.cell(1, 0).foreground, 4) << "red";
  EXPECT_EQ(state.cell(1, 1).foreground, 7) << "the default";
}

}  // namespace
