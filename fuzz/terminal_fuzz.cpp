// Any output a program may write to its terminal, whole or in small reads: no crash, cells in
// the 16 colours and the cursor on the screen, and the screen the same whether plain lines
// that scroll off within the batch are skipped or not.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/terminal/terminal_state.h"

namespace {

class QuietClient : public platform::terminal::TerminalClient {
 public:
  void send_to_program(std::string_view) override {}
  void bell() override {}
  void damaged(platform::terminal::CellRect) override {}
};

constexpr int rows = 30;
constexpr int columns = 80;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Many plain lines around the input, so that the batch has lines to skip.
  std::string lines;
  for (int i = 0; i < 2 * rows; ++i) lines += "a plain line\r\n";
  std::string output = lines + std::string(reinterpret_cast<const char*>(data), size) + lines;

  QuietClient whole_client;
  QuietClient every_byte_client;
  auto whole = platform::terminal::make_terminal_state(rows, columns, whole_client);
  auto every_byte = platform::terminal::make_terminal_state(rows, columns, every_byte_client,
                                                            platform::terminal::Skipping::nothing);
  whole->take_output(output);
  every_byte->take_output(output);
  // The same output in reads of a size the input chooses, as the pseudo-terminal may cut it:
  // a control sequence split between two reads must be as harmless as a whole one.
  QuietClient split_client;
  auto split = platform::terminal::make_terminal_state(rows, columns, split_client);
  std::size_t piece = size > 0 ? 1 + data[0] % 16 : 1;
  for (std::size_t at = 0; at < output.size(); at += piece) {
    split->take_output(std::string_view(output).substr(at, piece));
  }
  for (int row = 0; row < rows; ++row) {
    fuzz::require(whole->row_text(row) == every_byte->row_text(row),
                  "skipping lines shows what taking them does");
    for (int column = 0; column < columns; ++column) {
      platform::terminal::Cell cell = whole->cell(row, column);
      fuzz::require(cell.foreground >= 0 && cell.foreground < 16 && cell.background >= 0 &&
                        cell.background < 16,
                    "cells in the 16 colours");
    }
  }
  platform::terminal::Cursor cursor = whole->cursor();
  platform::terminal::Cursor cursor_taking_all = every_byte->cursor();
  fuzz::require(cursor.row == cursor_taking_all.row && cursor.column == cursor_taking_all.column,
                "the cursor where taking every line leaves it");
  fuzz::require(
      cursor.row >= 0 && cursor.row < rows && cursor.column >= 0 && cursor.column <= columns,
      "the cursor on the screen");
  return 0;
}
