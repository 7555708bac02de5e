#pragma once
// The state of the terminal a child program runs on: libvterm fed with the program's output
// and the user's keys. It speaks outward only through its client, and draws nothing itself:
// a view reads its cells.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::terminal {

// Cells from row `top` and column `left` up to but not including `bottom` and `right`.
struct CellRect {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

// What the terminal tells the outside: bytes for the program (the keys as a terminal sends
// them, and its answers to the program's questions), the bell, and the cells that changed.
class TerminalClient {
 public:
  virtual ~TerminalClient() = default;
  virtual void send_to_program(std::string_view bytes) = 0;
  virtual void bell() = 0;
  virtual void damaged(CellRect cells) = 0;
};

// One cell as the screen shows it: a CP437 character ("?" for what CP437 lacks) in two of the
// 16 palette colours.
struct Cell {
  std::uint8_t character = ' ';
  int foreground = 7;
  int background = 0;
  // Whether the cell is as a cleared terminal leaves it: blank, default colours.
  bool untouched = true;
};

struct Cursor {
  int row = 0;
  int column = 0;
  bool visible = true;
};

// Whether plain lines that scroll off within one batch of output are skipped (the fuzzer
// compares the two).
enum class Skipping { scrolled_off_lines, nothing };

// The terminal itself: libvterm behind this interface, in the module terminal.so, so that only
// a run that starts a program on the screen maps libvterm.
class TerminalState {
 public:
  TerminalState(int rows, int columns) : rows_(rows), columns_(columns) {}
  virtual ~TerminalState() = default;
  TerminalState(const TerminalState&) = delete;
  TerminalState& operator=(const TerminalState&) = delete;

  // The program's output (UTF-8, escape sequences and all); the changed cells reach the
  // client by the time the call returns. Plain text that scrolls off before the call returns
  // is never drawn: the screen ends as if it had been.
  virtual void take_output(std::string_view bytes) = 0;

  // Fills the terminal with what a text screen shows (`cells`: rows x columns of CP437
  // character | PC attribute << 8) and puts the cursor at the given cell, so that the
  // program's output goes on from there and scrolls it as its own.
  virtual void take_text_screen(const std::vector<std::uint16_t>& cells, int cursor_row,
                                int cursor_column) = 0;

  // A key word of the keyboard (scan code x 256 + character code), sent to the program as a
  // terminal sends that key, in the mode the program has asked for.
  virtual void press_key(std::uint16_t key_word) = 0;

  virtual Cell cell(int row, int column) const = 0;
  virtual Cursor cursor() const = 0;

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // A row's characters in CP437, trailing blanks kept (for tests and the benchmark).
  std::string row_text(int row) const {
    std::string text;
    for (int column = 0; column < columns_; ++column)
      text += static_cast<char>(cell(row, column).character);
    return text;
  }

 private:
  int rows_;
  int columns_;
};

// What the module's entry point, kelmar_terminal_state, is: make_terminal_state across the
// module's edge (system::module_entry(system::Module::terminal) finds it).
using TerminalStateEntry = TerminalState* (*)(int rows, int columns, TerminalClient& client,
                                              Skipping skipping);

// The module's own: a terminal on libvterm.
std::unique_ptr<TerminalState> make_terminal_state(
    int rows, int columns, TerminalClient& client,
    Skipping skipping = Skipping::scrolled_off_lines);

}  // namespace platform::terminal
