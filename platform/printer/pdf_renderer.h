#pragma once
// The pages a printer prints, drawn as a PDF: US letter paper, each text in DejaVu Sans Mono
// (bold for double strike and emphasis) at the printer's own character places, underlines as
// rules. The PDF's bytes are handed on as they are made.
//
// The renderer and the libraries it draws with (cairo, fontconfig, freetype) are a module of
// their own, pdf_renderer.so, loaded at the first PDF of a run: load_pdf_renderer() is the
// program's way to a renderer, make_pdf_renderer() what the module (and a test) makes it with.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/runtime/printer.h"
#include "platform/printer/escp_interpreter.h"

namespace platform::printer {

// Where the PDF's bytes go; false when they could not be taken.
using PdfWriter = std::function<bool(std::string_view bytes)>;

class PdfRenderer {
 public:
  // Destroyed before finish(), the PDF is abandoned: its last bytes are not handed on.
  virtual ~PdfRenderer() = default;
  virtual void draw(const Page& page) = 0;
  // Completes the PDF (a printout that printed nothing gives one blank page).
  virtual runtime::PrintOutcome finish() = 0;
};

// The renderer of the module, which is loaded at the first call; nothing, with the reason,
// when the module or the fonts cannot be loaded.
std::unique_ptr<PdfRenderer> load_pdf_renderer(PdfWriter writer, runtime::PrintOutcome& outcome);

// What the module's entry point, kelmar_pdf_renderer, is: make_pdf_renderer across the module's
// edge.
using PdfRendererEntry = PdfRenderer* (*)(PdfWriter writer, runtime::PrintOutcome& outcome);

// The module's own parts.

// How a renderer draws: the pages gathered into parts of `pages_a_part`, drawn on as many as
// `threads` threads at once and joined in order.
struct RenderingParts {
  std::size_t pages_a_part = 128;
  int threads = 1;
  static RenderingParts for_this_machine();
};

// A renderer; nothing, with the reason, when the fonts are not installed.
std::unique_ptr<PdfRenderer> make_pdf_renderer(
    PdfWriter writer, runtime::PrintOutcome& outcome,
    RenderingParts parts = RenderingParts::for_this_machine());

// The font files of the regular and the bold face, found through fontconfig; "" when the font
// is not installed.
struct PdfFonts {
  std::string regular;
  std::string bold;
};
PdfFonts find_pdf_fonts();

// Whether the regular face has its own glyph for the character (a CP437 byte).
bool font_has_glyph(const std::string& font_file, unsigned char cp437_byte);

}  // namespace platform::printer
