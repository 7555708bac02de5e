// The PDF's font shows every character of the printer's table as its own glyph.

#include "platform/printer/pdf_renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PdfRendererTest, FontHasAGlyphForEveryCp437Byte) {
  platform::printer::PdfFonts fonts = platform::printer::find_pdf_fonts();
  ASSERT_FALSE(fonts.regular.empty()) << "DejaVu Sans Mono is not installed";
  ASSERT_FALSE(fonts.bold.empty()) << "DejaVu Sans Mono Bold is not installed";
  for (const std::string& file : {fonts.regular, fonts.bold}) {
    for (int byte = 1; byte <= 255; ++byte) {
      EXPECT_TRUE(platform::printer::font_has_glyph(file, static_cast<unsigned char>(byte)))
          << file << " lacks byte " << byte;
    }
  }
}

TEST(PdfRendererTest, WriterThatFailsMakesTheRendererFail) {
  runtime::PrintOutcome outcome;
  auto renderer =
      platform::printer::make_pdf_renderer([](std::string_view) { return false; }, outcome);
  ASSERT_NE(renderer, nullptr) << outcome.failure;
  renderer->draw(platform::printer::interpret("text").front());
  EXPECT_FALSE(renderer->finish().ok());
}

}  // namespace
