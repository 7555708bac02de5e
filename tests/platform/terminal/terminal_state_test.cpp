// The terminal's state: keys as a terminal sends them, the program's output as cells in CP437
// and the 16 colours, and what it tells its client.

#include "platform/terminal/terminal_state.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using platform::terminal::CellRect;
using platform::terminal::make_terminal_state;
using platform::terminal::TerminalClient;

// Gathers what the state reports, so that a test can compare it once the output or key has been
// taken. The tests declare it before the state made with it, so it is destroyed after that state.
class RecordingClient : public TerminalClient {
 public:
  // The bytes are copied out of the view, and the answers of several calls run together into one
  // string.
  void send_to_program(std::string_view bytes) override { sent.append(bytes); }
  void bell() override { ++bells; }
  void damaged(CellRect cells) override { damage.push_back(cells); }

  std::string sent;
  int bells = 0;
  std::vector<CellRect> damage;
};

struct KeyCase {
  const char* name;
  std::string before;  // output that sets a mode first
  // The high byte is the key's scan code and the low byte its character, as the PC BIOS gives
  // them: 0x1E61 is scan code 0x1E with 'a'. The low byte is 0 for a key without a character, such
  // as Up, 0x4800.
  std::uint16_t key_word;
  std::string sent;
};

TEST(TerminalState, KeysGoToTheProgramAsATerminalSendsThem) {
  // The low byte alone does not decide what is sent: Backspace (0x0E08) and Ctrl+H (0x2308) both
  // carry 8, yet the first must give 0x7f and the second 0x08. Tab and Shift+Tab differ the other
  // way round, with one scan code and two characters.
  const std::vector<KeyCase> cases = {
      {"Enter", "", 0x1C0D, "\r"},
      {"Backspace", "", 0x0E08, "\x7f"},
      {"Ctrl+H", "", 0x2308, "\x08"},
      {"Tab", "", 0x0F09, "\t"},
      {"Esc", "", 0x011B, "\x1b"},
      {"Ctrl+C", "", 0x2E03, "\x03"},
      {"Ctrl+D", "", 0x2004, "\x04"},
      {"letter", "", 0x1E61, "a"},
      {"CP437 e acute as UTF-8", "", 0x0082, "\xc3\xa9"},
      {"Up", "", 0x4800, "\x1b[A"},
      {"Up in application cursor mode", "\x1b[?1h", 0x4800, "\x1bOA"},
      {"Left", "", 0x4B00, "\x1b[D"},
      {"Ctrl+Right", "", 0x7400, "\x1b[1;5C"},
      {"Home", "", 0x4700, "\x1b[H"},
      {"Del", "", 0x5300, "\x1b[3~"},
      {"Ins", "", 0x5200, "\x1b[2~"},
      {"Shift+Ins, the desktop's paste, as the Insert it always was", "", 0xA700, "\x1b[2~"},
      {"PgDn", "", 0x5100, "\x1b[6~"},
      {"F1", "", 0x3B00, "\x1bOP"},
      {"F12", "", 0x8600, "\x1b[24~"},
      {"Shift+Tab", "", 0x0F00, "\x1b[Z"},
      {"Alt+X", "", 0x2D00, "\x1bx"},
  };
  for (const KeyCase& test : cases) {
    RecordingClient client;
    auto state = make_terminal_state(25, 80, client);
    // Modes have to be set before the key is pressed: after "\x1b[?1h" the word 0x4800 gives
    // "\x1bOA" in place of "\x1b[A". The fresh state in each round keeps such a mode out of the
    // next case.
    state->take_output(test.before);
    state->press_key(test.key_word);
    EXPECT_EQ(client.sent, test.sent) << test.name;
  }
}

TEST(TerminalState, OutputBecomesCp437CellsWithAQuestionMarkForWhatItLacks) {
  RecordingClient client;
  auto state = make_terminal_state(25, 80, client);
  // The literal is split before the 'e' because a hex escape takes in all hex digits that follow,
  // so "\x9fe" would be read as one character too large for a byte.
  state->take_output(
      "Gr\xc3\xbc\xc3\x9f"
      "e \xe2\x98\xba \xe2\x82\xac\r\nline 2");
  // Nine cells come from fourteen bytes: the two-byte u umlaut and sharp s become 0x81 and 0xE1,
  // the three-byte smiling face becomes 0x01, and the euro sign, which CP437 lacks, becomes one
  // question mark.
  EXPECT_EQ(state->row_text(0).substr(0, 9),
            "Gr\x81\xe1"
            "e \x01 ?");
  EXPECT_EQ(state->row_text(1).substr(0, 6), "line 2");
  EXPECT_EQ(state->cursor().row, 1);
  EXPECT_EQ(state->cursor().column, 6);
  EXPECT_FALSE(client.damage.empty());
}

TEST(TerminalState, ColoursComeInThePcPalette) {
  struct ColourCase {
    const char* output;
    int foreground;
    int background;
  };
  // ANSI and the PC number the colours differently: ANSI blue is 4 and PC blue is 1, so "34" gives
  // 1, and bold adds 8 to make 9. The true colour 255, 255, 85 is exactly the PC's yellow, 14.
  const std::vector<ColourCase> cases = {
      {"x", 7, 0},
      {"\x1b[31mx", 4, 0},                // ANSI red is PC colour 4
      {"\x1b[34;43mx", 1, 6},             // blue on yellow-brown
      {"\x1b[1;34mx", 9, 0},              // bold brightens
      {"\x1b[94mx", 9, 0},                // bright blue
      {"\x1b[7mx", 0, 7},                 // reverse
      {"\x1b[38;2;255;255;85mx", 14, 0},  // a true colour takes the nearest of the 16
  };
  for (const ColourCase& test : cases) {
    RecordingClient client;
    auto state = make_terminal_state(25, 80, client);
    state->take_output(test.output);
    // The message skips the first character, which is the Esc in the coloured cases, so that it
    // prints as plain text. For "x" this leaves the empty string, still a valid pointer.
    EXPECT_EQ(state->cell(0, 0).foreground, test.foreground) << test.output + 1;
    EXPECT_EQ(state->cell(0, 0).background, test.background) << test.output + 1;
    EXPECT_FALSE(state->cell(0, 0).untouched);
    // One character was written, so its neighbour must still count as untouched; the view relies
    // on this mark to let the picture show through.
    EXPECT_TRUE(state->cell(0, 1).untouched);
  }
}

TEST(TerminalState, TheBellAndTheTerminalsAnswersReachTheClient) {
  RecordingClient client;
  auto state = make_terminal_state(25, 80, client);
  // The sequence moves to row 3, column 5 and then asks for the position. Both the move and the
  // answer count from 1, so the same 3;5 must come back, and the bell must not end up in the
  // answer.
  state->take_output("\a\x1b[3;5H\x1b[6n");
  EXPECT_EQ(client.bells, 1);
  EXPECT_EQ(client.sent, "\x1b[3;5R");
}

// Long output is taken in large batches, whose plain lines that scroll off are never drawn:
// the screen must end exactly as when every line is taken.
TEST(TerminalState, ABatchEndsAsWhenEveryLineOfItIsTaken) {
  std::string numbered;
  for (int i = 0; i < 500; ++i) numbered += "line " + std::to_string(i) + "\r\n";
  // The lines are 100 to 169 characters long and so take two or three rows of 80. At 160
  // characters the text fills two rows exactly, just before the tab, where a wrong count of rows
  // would shift the screen.
  std::string wide;
  for (int i = 0; i < 200; ++i)
    wide += std::string(static_cast<std::size_t>(100 + i % 70), static_cast<char>('a' + i % 26)) +
            "\tx\r\n";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"plain lines", numbered},
      {"wrapping lines and tabs", wide},
      {"no line end at the end", numbered + "partial"},
      {"UTF-8", numbered +
                    "Gr\xc3\xbc\xc3\x9f"
                    "e\r\n" +
                    numbered},
      {"a scroll region set first", "\x1b[5;10r\x1b[7;1H" + numbered},
      {"colours set first", "\x1b[31m" + numbered},
      {"a bell inside", numbered + "\a" + numbered},
      {"short", "one\r\ntwo\r\n"},
  };
  for (const auto& [name, output] : cases) {
    RecordingClient whole_client;
    RecordingClient every_line_client;
    auto whole = make_terminal_state(30, 80, whole_client);
    // This state skips nothing and serves as the reference: the expected screen is whatever it
    // shows for the same bytes, not a table written here.
    auto every_line =
        make_terminal_state(30, 80, every_line_client, platform::terminal::Skipping::nothing);
    whole->take_output(output);
    every_line->take_output(output);
    for (int row = 0; row < 30; ++row) {
      EXPECT_EQ(whole->row_text(row), every_line->row_text(row)) << name << ", row " << row;
      // The colour of the first cell shows that a colour set before the skipped lines still holds
      // for the lines drawn after them.
      EXPECT_EQ(whole->cell(row, 0).foreground, every_line->cell(row, 0).foreground) << name;
    }
    EXPECT_EQ(whole->cursor().row, every_line->cursor().row) << name;
    EXPECT_EQ(whole->cursor().column, every_line->cursor().column) << name;
    EXPECT_EQ(whole_client.bells, every_line_client.bells) << name;
  }
}

TEST(TerminalState, AnyBytesAtAllAreTakenWithoutHarm) {
  RecordingClient client;
  auto state = make_terminal_state(30, 80, client);
  // The fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 random(11);
  std::string bytes(1 << 20, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() % 256);
  // Escape sequences of every kind, broken off and nested, among the noise.
  for (std::size_t i = 0; i < bytes.size(); i += 97) bytes[i] = '\x1b';
  // The whole megabyte goes in as one batch, which takes the noise through the batch handling as
  // well as the parser.
  state->take_output(bytes);
  EXPECT_GE(state->cursor().row, 0);
  EXPECT_LT(state->cursor().row, 30);
  EXPECT_LT(state->cursor().column, 80);
}

}  // namespace
