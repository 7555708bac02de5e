#pragma once
// Printing on the 80 x 25 text screen (screen mode 3).

#include <string_view>

namespace runtime {

// The colour of printed text as a PC attribute: background x 16 + foreground (15 is bright
// white on black).
void set_text_screen_colour(int attribute);

// The text cursor: row 1-25, column 1-80.
void set_text_cursor(int row, int column);

// Prints the text at the cursor in the text colour, then a line end: the cursor goes to
// column 1 of the next row; on row 25 the screen scrolls up a row and the cursor stays.
void print_line(std::string_view text);

}  // namespace runtime
