// The entry point of pdf_renderer.so, the one name the module shows the program.

#include "platform/printer/pdf_renderer.h"

extern "C" __attribute__((visibility("default"))) platform::printer::PdfRenderer*
kelmar_pdf_renderer(platform::printer::PdfWriter writer, runtime::PrintOutcome& outcome) {
  return platform::printer::make_pdf_renderer(std::move(writer), outcome).release();
}

static_assert(std::is_same_v<decltype(&kelmar_pdf_renderer), platform::printer::PdfRendererEntry>);
