#pragma once
// What the companion utilities share: plain prompts and answers on the terminal, the messages
// for what can go wrong, and the key that ends each of them. Nothing of Kelmar's own is used:
// each utility is a program of its own that works in any terminal.

#include <string>
#include <string_view>

namespace utilities {

inline constexpr int screen_columns = 80;

// The title line every utility starts with, underlined and followed by a blank line.
void show_title(std::string_view title);
inline constexpr int title_rows = 3;

// Asks for a line: the prompt, then what the user types up to Enter, exactly as typed (blanks
// and leading dashes are part of a name). Nothing when the input ends (Ctrl+D).
bool ask_line(std::string_view prompt, std::string& answer);

// Asks a Y/N question; one key answers it (Y or y: yes; anything else: no).
bool ask_yes(std::string_view question);

// One key from the keyboard, without waiting for Enter; -1 when the input has ended.
int read_key();

// "Press any key to continue." and the key; every utility ends with it.
void wait_for_key();

// A name as it may be shown: control characters, which would steer the terminal, become "?".
std::string shown(std::string_view name);

// A clear message for the errno value of a failure.
std::string reason(int error_number);

// Prints a line (a line end is added).
void say(std::string_view line);

// A count of bytes with thousands separators: 1,234,567.
std::string grouped(unsigned long long number);

// Columns a text takes on the terminal: one a character of UTF-8.
int width_of(std::string_view text);

// The longest start of a text that takes at most `columns`, never cutting a character in two.
std::string fit(std::string_view text, int columns);

}  // namespace utilities
