#include "platform/printer/pdf_sink.h"

namespace platform::printer {

PdfSink::PdfSink(std::unique_ptr<PrinterSink> destination) : destination_(std::move(destination)) {}

std::unique_ptr<PdfSink> PdfSink::open(std::unique_ptr<PrinterSink> destination,
                                       runtime::PrintOutcome& outcome) {
  std::unique_ptr<PdfSink> sink(new PdfSink(std::move(destination)));
  PdfSink* self = sink.get();
  sink->renderer_ = PdfRenderer::create(
      [self](std::string_view bytes) {
        if (self->first_failure_.ok()) self->first_failure_ = self->destination_->write(bytes);
        return self->first_failure_.ok();
      },
      outcome);
  if (sink->renderer_ == nullptr) return nullptr;
  return sink;
}

void PdfSink::draw_ejected_pages() {
  for (const Page& page : interpreter_.take_pages()) {
    if (!first_failure_.ok()) return;
    renderer_->draw(page);
  }
}

runtime::PrintOutcome PdfSink::write(std::string_view bytes) {
  if (first_failure_.ok()) {
    interpreter_.feed(bytes);
    draw_ejected_pages();
  }
  return first_failure_;
}

runtime::PrintOutcome PdfSink::finish() {
  if (first_failure_.ok()) {
    interpreter_.finish();
    draw_ejected_pages();
  }
  runtime::PrintOutcome rendered = first_failure_.ok() ? renderer_->finish() : first_failure_;
  if (first_failure_.ok() && !rendered.ok()) first_failure_ = rendered;
  renderer_.reset();
  if (!first_failure_.ok()) {
    // Half a PDF is not put in place: the destination is let go unfinished.
    destination_.reset();
    return first_failure_;
  }
  first_failure_ = destination_->finish();
  destination_.reset();
  return first_failure_;
}

}  // namespace platform::printer
