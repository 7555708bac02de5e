/*
 * Feeds printer bytes to the interpreter, hands the pages it ejects to the renderer, and takes the
 * PDF's bytes back through a callback that writes them to the destination. Both directions share
 * first_failure_: once it is set, feeding, drawing and writing stop. finish() must come last,
 * since it lets go of both renderer and destination.
 */
#include "platform/printer/pdf_sink.h"

#include "platform/printer/patient_send.h"

namespace platform::printer {

PdfSink::PdfSink(std::unique_ptr<PrinterSink> destination, Patience& patience)
    : destination_(std::move(destination)), patience_(patience) {}

std::unique_ptr<PdfSink> PdfSink::open(std::unique_ptr<PrinterSink> destination, Patience& patience,
                                       runtime::PrintOutcome& outcome) {
  std::unique_ptr<PdfSink> sink(new PdfSink(std::move(destination), patience));
  // The callback outlives this function, so it keeps the object's address, which stays the same
  // when the unique_ptr is returned.
  PdfSink* self = sink.get();
  sink->renderer_ = load_pdf_renderer(
      [self](std::string_view bytes) {
        // The run may end while the bytes wait (RunEnded): never through cairo's frames.
        try {
          if (self->carry_on()) self->first_failure_ = self->destination_->write(bytes);
        } catch (...) {
          self->run_ended_ = std::current_exception();
          // Makes carry_on() false, so later callbacks write nothing before the exception is
          // rethrown outside the renderer.
          self->first_failure_ = {"the run ended"};
        }
        return self->first_failure_.ok();
      },
      outcome);
  if (sink->renderer_ == nullptr) return nullptr;
  return sink;
}

// False once the printout has failed or the user has cancelled it.
bool PdfSink::carry_on() {
  if (first_failure_.ok() && patience_.check(Activity::working) == UserAnswer::cancel) {
    first_failure_ = cancelled_outcome();
  }
  return first_failure_.ok();
}

void PdfSink::draw_ejected_pages() {
  for (const Page& page : interpreter_.take_pages()) {
    if (!carry_on()) return;
    renderer_->draw(page);
    if (run_ended_) std::rethrow_exception(run_ended_);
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
  if (run_ended_) std::rethrow_exception(run_ended_);
  // The callback may have set first_failure_ during renderer_->finish(); the destination's own
  // reason is then kept over the renderer's.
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
