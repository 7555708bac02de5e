#pragma once
// A printout written straight into a named pipe or a device. The open never waits (a named
// pipe with no reader is a printer that is not ready) and neither do the writes: a reader or
// a device that takes nothing for the patience's limit fails the printout.

#include <string>
#include <string_view>

#include "platform/printer/sink.h"

namespace platform::printer {

class DeviceSink : public PrinterSink {
 public:
  explicit DeviceSink(Patience& patience) : patience_(patience) {}
  ~DeviceSink() override;
  DeviceSink(const DeviceSink&) = delete;
  DeviceSink& operator=(const DeviceSink&) = delete;

  runtime::PrintOutcome open(const std::string& path);
  runtime::PrintOutcome write(std::string_view bytes) override;
  runtime::PrintOutcome finish() override;

 private:
  Patience& patience_;
  int descriptor_ = -1;
  runtime::PrintOutcome first_failure_;
};

}  // namespace platform::printer
