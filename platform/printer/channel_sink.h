#pragma once
// A printout written to a file or device through a file channel of its own, so that the file
// service's rules (and the faults that tests inject into it) hold for printouts as well.

#include <string>
#include <string_view>

#include "platform/files/channels.h"
#include "platform/printer/sink.h"

namespace platform::printer {

class ChannelSink : public PrinterSink {
 public:
  // Append: the bytes go at the end of the file or straight to the device. Output: they go to
  // a new file beside `path`, which finish() puts in its place.
  runtime::PrintOutcome open(std::string_view path, runtime::FileMode mode);
  runtime::PrintOutcome write(std::string_view bytes) override;
  runtime::PrintOutcome finish() override;

 private:
  files::ChannelTable channels_;
  runtime::PrintOutcome first_failure_;
};

}  // namespace platform::printer
