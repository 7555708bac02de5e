#pragma once
// The system's print service (CUPS): its queues, and printouts sent to one as jobs. The
// service's library, libcups, and what it needs are a module of their own, print_service.so,
// loaded at the first printout or question to the service: load_print_service() is the
// program's way to it, make_print_service() what the module (and a test) makes it with.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/runtime/printer.h"

namespace platform::printer {

// What a printout is sent to the service as.
enum class DocumentFormat {
  pdf,             // the printed pages, which the service turns into the printer's language
  printer_stream,  // the printer's own bytes, as they are, for a raw queue
};

// Called every short while during a call of the service that waits for it, so that the run
// goes on answering; false gives the call up.
using KeepWaiting = std::function<bool()>;

// One job of one document, its bytes sent as they come.
class PrintJob {
 public:
  // A job destroyed before its finish() is cancelled at the service: nothing of it prints.
  virtual ~PrintJob() = default;
  virtual int id() const = 0;
  // Sends the bytes; the first failure comes back from every later call.
  virtual runtime::PrintOutcome write(std::string_view bytes) = 0;
  // Ends the document: the service has the whole job and prints it as its queue allows.
  virtual runtime::PrintOutcome finish() = 0;
};

class PrintService {
 public:
  virtual ~PrintService() = default;
  // Whether the service has the queue ("" for the default queue) and can tell about it;
  // asked with a deadline of a few seconds, so that a service that does not answer cannot
  // hold the program.
  virtual bool has_queue(const std::string& queue) = 0;
  // A job on the queue for a document in the format; nothing, with the service's reason,
  // when the queue refuses it. Every wait on the service goes through `keep_waiting`.
  virtual std::unique_ptr<PrintJob> start_job(const std::string& queue, DocumentFormat format,
                                              const KeepWaiting& keep_waiting,
                                              runtime::PrintOutcome& outcome) = 0;
};

// The service of the module, loaded at the first call (and kept); nothing, with the reason,
// when the module cannot be loaded.
PrintService* load_print_service(std::string& error);

// Whether the print service has a default queue; false as well when there is no service.
bool print_service_has_default_queue();

// What the module's entry point, kelmar_print_service, is: make_print_service across the
// module's edge.
using PrintServiceEntry = PrintService* (*)();

// The module's own: the print service of libcups, one for the run.
PrintService& make_print_service();

}  // namespace platform::printer
