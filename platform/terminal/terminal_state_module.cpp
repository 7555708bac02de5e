// The entry point of terminal.so, the one name the module shows the program.

#include "platform/terminal/terminal_state.h"

extern "C" __attribute__((visibility("default"))) platform::terminal::TerminalState*
kelmar_terminal_state(int rows, int columns, platform::terminal::TerminalClient& client,
                      platform::terminal::Skipping skipping) {
  return platform::terminal::make_terminal_state(rows, columns, client, skipping).release();
}

static_assert(
    std::is_same_v<decltype(&kelmar_terminal_state), platform::terminal::TerminalStateEntry>);
