#pragma once
// The command dispatcher: every command reaches the program through here (the menu bar it
// answers is built in app/program_screen.h).

#include <cstdint>
#include <string>

namespace app {

// Registers on_menu, on_key, on_button and on_drop with the event step.
void register_handlers();

void on_menu(int entry_index);
void on_key(int key_code);
void on_button();
void on_drop(const std::string& path);

// A menu entry index (1 to 30), or a key code with its character part cleared.
void dispatch_command(std::int32_t command_choice);

}  // namespace app
