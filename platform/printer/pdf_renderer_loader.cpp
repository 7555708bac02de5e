/*
 * Looks up the module's entry point, casts it to PdfRendererEntry and takes ownership of the raw
 * pointer it returns; a null one comes back as an empty unique_ptr.
 */
#include "platform/printer/pdf_renderer.h"
#include "platform/system/modules.h"

namespace platform::printer {

std::unique_ptr<PdfRenderer> load_pdf_renderer(PdfWriter writer, runtime::PrintOutcome& outcome) {
  std::string error;
  auto entry =
      reinterpret_cast<PdfRendererEntry>(system::module_entry(system::Module::pdf_renderer, error));
  if (entry == nullptr) {
    outcome = {"the PDF printer cannot be loaded: " + error};
    return nullptr;
  }
  return std::unique_ptr<PdfRenderer>(entry(std::move(writer), outcome));
}

}  // namespace platform::printer
