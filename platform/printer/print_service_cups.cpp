// The print service on libcups: each call on a connection of its own to the server that
// libcups would use (CUPS_SERVER, client.conf, the local scheduler), so that its waits are the
// program's to bound.

#include <cups/cups.h>

#include <cerrno>
#include <cstring>

#include "platform/printer/print_service.h"

namespace platform::printer {
namespace {

// How long a question to the service (is there such a queue?) may wait at each step.
constexpr int question_wait_ms = 3000;
// How often a job's waits come back to the run.
constexpr double job_wait_step_s = 0.02;
// A job given up is cancelled on a fresh connection, which waits at most this long.
constexpr int cancel_wait_ms = 1000;

// Nobody is at a terminal to answer: a queue that wants a password refuses the job instead.
const char* no_password(const char*, http_t*, const char*, const char*, void*) {
  return nullptr;
}

http_t* connect_to_server(int wait_ms) {
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              wait_ms, nullptr);
  if (http != nullptr) httpSetTimeout(http, wait_ms / 1000.0, nullptr, nullptr);
  return http;
}

// The queue's destination: the default as the user's settings (LPDEST, lpoptions) or the
// server name it, or a queue of the server by its name, the way libcups itself names one to
// the server. A name the server lacks is not looked for on the network: that would wait on
// the network, on a connection that is not the run's.
cups_dest_t* destination(http_t* http, const std::string& queue) {
  if (queue.empty()) return cupsGetNamedDest(http, nullptr, nullptr);
  cups_dest_t* destinations = nullptr;
  if (cupsAddDest(queue.c_str(), nullptr, 0, &destinations) != 1) return nullptr;
  char uri[1024];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", queue.c_str());
  destinations->num_options = cupsAddOption("printer-uri-supported", uri, destinations->num_options,
                                            &destinations->options);
  return destinations;
}

// The service's own words for the request that failed last.
std::string service_reason() {
  const char* reason = cupsLastErrorString();
  return reason != nullptr && *reason != '\0' ? reason : "the print service refused the printout";
}

// Why the connection failed, as the system says it.
std::string connection_reason(http_t* http) {
  int error = httpError(http);
  return error != 0 ? std::strerror(error) : "the print service did not take the printout";
}

class CupsJob final : public PrintJob {
 public:
  CupsJob(http_t* http, KeepWaiting keep_waiting)
      : http_(http), keep_waiting_(std::move(keep_waiting)) {
    httpSetTimeout(http_, job_wait_step_s, &CupsJob::waiting, this);
  }

  ~CupsJob() override {
    if (http_ != nullptr) httpClose(http_);
    if (!finished_ && id_ > 0) cancel();
    if (information_ != nullptr) cupsFreeDestInfo(information_);
    if (destination_ != nullptr) cupsFreeDests(1, destination_);
  }
  CupsJob(const CupsJob&) = delete;
  CupsJob& operator=(const CupsJob&) = delete;

  runtime::PrintOutcome start(const std::string& queue, DocumentFormat format) {
    destination_ = destination(http_, queue);
    if (destination_ == nullptr) return fail("the print service has no default queue");
    information_ = cupsCopyDestInfo(http_, destination_);
    if (information_ == nullptr) return fail(service_reason());
    if (cupsCreateDestJob(http_, destination_, information_, &id_, "Kelmar", 0, nullptr) >
        IPP_STATUS_OK_EVENTS_COMPLETE) {
      return fail(service_reason());
    }
    const char* mime_type = format == DocumentFormat::pdf ? CUPS_FORMAT_PDF : CUPS_FORMAT_RAW;
    if (cupsStartDestDocument(http_, destination_, information_, id_, "printout", mime_type, 0,
                              nullptr, 1) != HTTP_STATUS_CONTINUE) {
      return fail(service_reason());
    }
    return {};
  }

  int id() const override { return id_; }

  runtime::PrintOutcome write(std::string_view bytes) override {
    if (!failure_.empty()) return {failure_};
    if (cupsWriteRequestData(http_, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
      return fail(connection_reason(http_));
    }
    return {};
  }

  runtime::PrintOutcome finish() override {
    if (!failure_.empty()) return {failure_};
    if (cupsFinishDestDocument(http_, destination_, information_) > IPP_STATUS_OK_EVENTS_COMPLETE) {
      return fail(service_reason());
    }
    finished_ = true;
    return {};
  }

 private:
  static int waiting(http_t*, void* job) {
    return static_cast<CupsJob*>(job)->keep_waiting_() ? 1 : 0;
  }

  runtime::PrintOutcome fail(std::string reason) {
    failure_ = std::move(reason);
    return {failure_};
  }

  // The connection of the job may be in the middle of the document: the cancel takes another.
  void cancel() {
    http_t* http = connect_to_server(cancel_wait_ms);
    if (http == nullptr) return;
    cupsCancelDestJob(http, destination_, id_);
    httpClose(http);
  }

  http_t* http_;
  cups_dest_t* destination_ = nullptr;
  cups_dinfo_t* information_ = nullptr;
  KeepWaiting keep_waiting_;
  int id_ = 0;
  bool finished_ = false;
  std::string failure_;
};

class CupsService final : public PrintService {
 public:
  CupsService() { cupsSetPasswordCB2(no_password, nullptr); }

  bool has_queue(const std::string& queue) override {
    http_t* http = connect_to_server(question_wait_ms);
    if (http == nullptr) return false;
    cups_dest_t* found = destination(http, queue);
    cups_dinfo_t* information = found != nullptr ? cupsCopyDestInfo(http, found) : nullptr;
    if (information != nullptr) cupsFreeDestInfo(information);
    if (found != nullptr) cupsFreeDests(1, found);
    httpClose(http);
    return information != nullptr;
  }

  std::unique_ptr<PrintJob> start_job(const std::string& queue, DocumentFormat format,
                                      const KeepWaiting& keep_waiting,
                                      runtime::PrintOutcome& outcome) override {
    http_t* http = connect_to_server(question_wait_ms);
    if (http == nullptr) {
      outcome = {"the print service cannot be reached: " + service_reason()};
      return nullptr;
    }
    // From here on every wait is the run's to end.
    auto job = std::make_unique<CupsJob>(http, keep_waiting);
    outcome = job->start(queue, format);
    if (!outcome.ok()) return nullptr;
    return job;
  }
};

}  // namespace

PrintService& make_print_service() {
  static CupsService service;
  return service;
}

}  // namespace platform::printer
