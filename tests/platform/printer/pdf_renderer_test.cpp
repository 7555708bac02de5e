// The PDF's font shows every character of the printer's table as its own glyph, and a PDF
// drawn in parts on several threads reads as one drawn whole.

#include "platform/printer/pdf_renderer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/printer/pdf_join.h"

namespace {

namespace fs = std::filesystem;

// Pages of numbered lines in every character of the printer's table, some in double strike
// and underlined.
std::vector<platform::printer::Page> numbered_pages(int count) {
  std::string stream;
  for (int page = 1; page <= count; ++page) {
    // Every third page is sent ESC G and the others ESC H; every fifth is sent ESC -1 and the
    // others ESC -0. Page 15 thus has both styles and page 1 neither, and each page sets its own
    // state instead of keeping that of the page before.
    stream += page % 3 == 0 ? "\x1b"
                              "G"
                            : "\x1b"
                              "H";
    stream += page % 5 == 0 ? "\x1b-1" : "\x1b-0";
    stream += "page " + std::to_string(page) + "\r\n";
    // Four lines a page: 0x20 to 0x5F, 0x60 to 0x9F, 0xA0 to 0xDF and the shorter 0xE0 to 0xFF,
    // with 0x7F left out. Bytes below 0x20 are not sent as text.
    for (int byte = 0x20; byte < 0x100; byte += 0x40) {
      std::string line;
      for (int each = byte; each < byte + 0x40 && each < 0x100; ++each) {
        if (each != 0x7F) line += static_cast<char>(each);
      }
      stream += line + "\r\n";
    }
    // The form feed ends the page. The last one must not open an empty page after it, as the test
    // below counts on exactly `count` pages.
    stream += "\x0c";
  }
  return platform::printer::interpret(stream);
}

// The PDF of the pages drawn with the parts given.
std::string pdf_of(const std::vector<platform::printer::Page>& pages,
                   platform::printer::RenderingParts parts) {
  std::string pdf;
  runtime::PrintOutcome outcome;
  auto renderer = platform::printer::make_pdf_renderer(
      [&](std::string_view bytes) {
        pdf.append(bytes);
        return true;
      },
      outcome, parts);
  // Failures come back as text in parentheses, which cannot start with "%PDF-", so the caller's
  // check on the start of the PDF fails and shows the reason.
  if (renderer == nullptr) return "(no renderer: " + outcome.failure + ")";
  for (const platform::printer::Page& page : pages) renderer->draw(page);
  runtime::PrintOutcome finished = renderer->finish();
  return finished.ok() ? pdf : "(failed: " + finished.failure + ")";
}

struct Read {
  // The value of pclose(), a wait status and not a plain exit code: 0 means the tool ended well,
  // and -1 stays when it could not be run.
  int status = -1;
  std::string out;
};

// A poppler tool on the PDF: its standard output, and its standard error as well.
Read poppler(const std::string& tool, const std::string& pdf, const fs::path& folder) {
  // Each call writes over the same file, so calls that share a folder must not run side by side.
  fs::path file = folder / "part.pdf";
  std::ofstream(file, std::ios::binary) << pdf;
  std::string command = tool + " '" + file.string() + "' - 2>&1";
  // pdftotext needs the "-" to write to standard output; pdfinfo prints there anyway and takes no
  // output name, so its command is built anew.
  if (tool == "pdfinfo") command = "pdfinfo '" + file.string() + "' 2>&1";
  Read read;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return read;
  char buffer[4096];
  // Read to the end before pclose(), or a tool with much to say could be cut off while still
  // writing.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    read.out.append(buffer, got);
  }
  read.status = ::pclose(pipe);
  return read;
}

TEST(PdfRendererTest, APdfDrawnInPartsOnThreadsReadsAsOneDrawnWhole) {
  if (std::system("command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null") != 0) {
    GTEST_SKIP() << "poppler-utils is not installed";
  }
  // The process id keeps test runs at the same time out of each other's files.
  fs::path folder = fs::temp_directory_path() / ("kelmar-pdf-parts-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::vector<platform::printer::Page> pages = numbered_pages(40);
  ASSERT_EQ(pages.size(), 40u);
  // All 40 pages fit into one part here and are drawn on one thread. The second PDF has parts of 3
  // pages, 14 in all with a single page in the last, on four threads.
  std::string whole = pdf_of(pages, {1000, 1});
  std::string parted = pdf_of(pages, {3, 4});
  ASSERT_TRUE(whole.starts_with("%PDF-")) << whole.substr(0, 100);
  ASSERT_TRUE(parted.starts_with("%PDF-")) << parted.substr(0, 100);
  for (const std::string* pdf : {&whole, &parted}) {
    Read info = poppler("pdfinfo", *pdf, folder);
    EXPECT_EQ(info.status, 0) << info.out;
    EXPECT_NE(info.out.find("Pages:           40\n"), std::string::npos) << info.out;
    // Without its first letter the word matches both "Error" and "error".
    EXPECT_EQ(info.out.find("rror"), std::string::npos) << info.out;
  }
  for (const char* tool : {"pdftotext -layout", "pdftotext"}) {
    Read from_whole = poppler(tool, whole, folder);
    Read from_parts = poppler(tool, parted, folder);
    EXPECT_EQ(from_parts.status, 0) << tool;
    // Guards the comparison below, which two empty outputs would pass as well.
    EXPECT_NE(from_whole.out.find("page 40"), std::string::npos) << tool;
    EXPECT_EQ(from_parts.out, from_whole.out) << tool;
  }
  fs::remove_all(folder);
}

// A printout given up half-way lets its threads go and hands nothing more on.
TEST(PdfRendererTest, ARendererLetGoHalfWayHandsNothingMoreOn) {
  std::vector<platform::printer::Page> pages = numbered_pages(30);
  bool gone = false;
  runtime::PrintOutcome outcome;
  auto renderer = platform::printer::make_pdf_renderer(
      [&](std::string_view) {
        EXPECT_FALSE(gone) << "bytes after the renderer was let go";
        return true;
      },
      outcome, {2, 4});
  ASSERT_NE(renderer, nullptr) << outcome.failure;
  for (const platform::printer::Page& page : pages) renderer->draw(page);
  // Destroying the renderer must end its threads before it returns. Bytes handed over up to then
  // are allowed; `gone` is set afterwards, so the writer catches a thread that outlived it.
  renderer.reset();
  gone = true;
}

TEST(PdfRendererTest, AJoinerRefusesWhatIsNotAPdfOfItsKind) {
  std::string joined;
  platform::printer::PdfJoiner joiner([&](std::string_view bytes) {
    joined.append(bytes);
    return true;
  });
  // A refused part spoils the whole: finish() fails too, and not a byte has reached the writer.
  EXPECT_FALSE(joiner.add("not a PDF at all"));
  EXPECT_FALSE(joiner.finish());
  EXPECT_EQ(joined, "");
}

TEST(PdfRendererTest, FontHasAGlyphForEveryCp437Byte) {
  platform::printer::PdfFonts fonts = platform::printer::find_pdf_fonts();
  ASSERT_FALSE(fonts.regular.empty()) << "DejaVu Sans Mono is not installed";
  ASSERT_FALSE(fonts.bold.empty()) << "DejaVu Sans Mono Bold is not installed";
  for (const std::string& file : {fonts.regular, fonts.bold}) {
    // Byte 0 is left out, but the control codes from 1 on are checked, as code page 437 has
    // pictures for them.
    for (int byte = 1; byte <= 255; ++byte) {
      EXPECT_TRUE(platform::printer::font_has_glyph(file, static_cast<unsigned char>(byte)))
          << file << " lacks byte " << byte;
    }
  }
}

TEST(PdfRendererTest, WriterThatFailsMakesTheRendererFail) {
  runtime::PrintOutcome outcome;
  auto renderer =
      platform::printer::make_pdf_renderer([](std::string_view) { return false; }, outcome, {1, 2});
  ASSERT_NE(renderer, nullptr) << outcome.failure;
  // draw() reports nothing here, so the writer's failure has to be remembered until finish(). A
  // text without a form feed still makes a page, which front() relies on.
  renderer->draw(platform::printer::interpret("text").front());
  EXPECT_FALSE(renderer->finish().ok());
}

}  // namespace
