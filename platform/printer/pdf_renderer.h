#pragma once
// The pages a printer prints, drawn as a PDF: US letter paper, each text in DejaVu Sans Mono
// (bold for double strike and emphasis) at the printer's own character places, underlines as
// rules. The PDF's bytes are handed on as they are made.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/runtime/printer.h"
#include "platform/printer/escp_interpreter.h"

namespace platform::printer {

// Where the PDF's bytes go; false when they could not be taken.
using PdfWriter = std::function<bool(std::string_view bytes)>;

// The font files of the regular and the bold face, found through fontconfig; "" when the font
// is not installed.
struct PdfFonts {
  std::string regular;
  std::string bold;
};
PdfFonts find_pdf_fonts();

// Whether the regular face has its own glyph for the character (a CP437 byte).
bool font_has_glyph(const std::string& font_file, unsigned char cp437_byte);

class PdfRenderer {
 public:
  // Nothing, with the reason, when the fonts cannot be loaded.
  static std::unique_ptr<PdfRenderer> create(PdfWriter writer, runtime::PrintOutcome& outcome);
  // Destroyed before finish(), the PDF is abandoned: its last bytes are not handed on.
  ~PdfRenderer();
  PdfRenderer(const PdfRenderer&) = delete;
  PdfRenderer& operator=(const PdfRenderer&) = delete;

  void draw(const Page& page);
  // Completes the PDF (a printout that printed nothing gives one blank page).
  runtime::PrintOutcome finish();

  // The drawing state, known only to the renderer's own file.
  struct Cairo;

 private:
  explicit PdfRenderer(std::unique_ptr<Cairo> cairo);
  std::unique_ptr<Cairo> cairo_;
};

}  // namespace platform::printer
