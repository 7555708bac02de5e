#pragma once
// The DOS entry of the Help menu: the command interpreter on the text screen, and back.

namespace tools {

// Runs the command interpreter interactively on the text screen until the user leaves it;
// the program then goes on in the 640 x 350 screen with its records untouched.
void run_shell();

}  // namespace tools
