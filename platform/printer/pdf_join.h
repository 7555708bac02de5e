#pragma once
// PDFs of consecutive pages, each whole, joined in order into one PDF as they come: the objects
// of each part renumbered after those of the parts before it, the parts' pages put under one
// page tree. A part is a PDF as cairo writes one (a cross-reference table, no object
// streams); each keeps its own fonts.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer/pdf_renderer.h"

namespace platform::printer {

class PdfJoiner {
 public:
  explicit PdfJoiner(PdfWriter writer) : writer_(std::move(writer)) {}

  // The next part's pages after those of the parts before; false when the part is not a PDF
  // the joiner knows or its bytes could not be written.
  bool add(std::string_view part);
  // The page tree, the catalogue and the cross-reference table after the last part.
  bool finish();

 private:
  bool write(std::string_view bytes);

  PdfWriter writer_;
  bool failed_ = false;
  std::size_t written_ = 0;
  std::vector<std::size_t> offsets_;  // of object number i + 1; that of the page tree first
  std::vector<int> pages_;
  std::string information_;  // the first part's document information, without its number
};

}  // namespace platform::printer
