#pragma once
// A printout as a PDF: the stream goes through the printer's interpreter, each page is drawn
// as it is ejected, and the PDF's bytes go on to another sink (a file replaced once the PDF is
// whole, or a program's standard input).

#include <exception>
#include <memory>
#include <string_view>

#include "platform/printer/escp_interpreter.h"
#include "platform/printer/pdf_renderer.h"
#include "platform/printer/sink.h"

namespace platform::printer {

class PdfSink : public PrinterSink {
 public:
  // Nothing, with the reason, when the PDF cannot be begun; the destination is then abandoned.
  // The user may cancel between pages, and the run answers while they are drawn.
  static std::unique_ptr<PdfSink> open(std::unique_ptr<PrinterSink> destination, Patience& patience,
                                       runtime::PrintOutcome& outcome);
  runtime::PrintOutcome write(std::string_view bytes) override;
  runtime::PrintOutcome finish() override;

 private:
  PdfSink(std::unique_ptr<PrinterSink> destination, Patience& patience);
  bool carry_on();
  void draw_ejected_pages();

  // Declared first, so that an abandoned PDF is let go before the sink it was going to.
  std::unique_ptr<PrinterSink> destination_;
  Patience& patience_;
  runtime::PrintOutcome first_failure_;
  EscpInterpreter interpreter_;
  std::unique_ptr<PdfRenderer> renderer_;
  std::exception_ptr run_ended_;
};

}  // namespace platform::printer
