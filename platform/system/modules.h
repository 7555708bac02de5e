#pragma once
// The parts of the program built as modules of their own, beside the utilities it brings
// (libexec/kelmar/, or the build's utilities/), each loaded the first time its feature is used, so
// that a run maps only the libraries of what it uses: cairo and the fonts at the first PDF, the
// print service's library at the first printout to it, libvterm at the first terminal. A module is
// looked for only where the program brought it, never in a folder that a setting names.

#include <string>

namespace platform::system {

enum class Module {
  pdf_renderer,   // pdf_renderer.so: the PDF of the printed pages (cairo, fontconfig, freetype)
  print_service,  // print_service.so: the system's print service (libcups)
  terminal,       // terminal.so: the state of the terminal (libvterm)
};

// The address of the module's one entry point, the module loaded at the first call and kept
// for the rest of the run; nullptr, with the reason in `error`, when it cannot be loaded.
void* module_entry(Module module, std::string& error);

}  // namespace platform::system
