/*
 * Reads a printer setting into a PrinterTarget and then tests or opens it. parse_target() picks
 * the kind by the setting's prefix, target_ready() tells whether a printout could start, and
 * open_target() builds the matching sink, wrapped in a PdfSink when the target wants a PDF. A
 * device opened by target_ready() travels through `held` into open_target(), so that it is opened
 * once for both. For file kinds both functions look for a device first, before they treat the path
 * as an ordinary file.
 */
#include "platform/printer/target.h"

#include "platform/files/file_service.h"
#include "platform/printer/channel_sink.h"
#include "platform/printer/command_sink.h"
#include "platform/printer/device_sink.h"
#include "platform/printer/pdf_sink.h"
#include "platform/printer/print_service_sink.h"

namespace platform::printer {
namespace {

constexpr std::string_view default_file_name = "kelmar.prn";

// "out.prn" from "/home/a" gives "/home/a/out.prn", and from "/" gives "/out.prn" without a
// doubled slash. An empty path stays empty, which file_writable() and is_device() both refuse.
std::string absolute_path(std::string_view path, std::string_view start_directory) {
  if (path.empty() || path.front() == '/') return std::string(path);
  std::string result(start_directory);
  if (result.empty() || result.back() != '/') result += '/';
  result += path;
  return result;
}

// "/a/b.prn" gives "/a", "b.prn" gives "."; "/b.prn" needs its own case, as cutting at the slash
// would leave nothing.
std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file can be written, or made new in its directory; a directory is no printer.
bool file_writable(const std::string& path) {
  files::FileService& service = files::file_service();
  files::FileInfo info;
  if (path.empty() || service.inspect(path, files::FollowLinks::yes, info) != 0) return false;
  if (info.kind == files::FileKind::directory) return false;
  // inspect() reports a missing file as a kind and not as an error, so the check can move on to
  // the directory that would hold it.
  if (info.kind != files::FileKind::missing) return service.can_write(path) == 0;
  return service.can_write(directory_of(path)) == 0;
}

// A named pipe, a device or a socket: written into directly, never replaced by a file.
bool is_device(const std::string& path) {
  // Links are followed, so a link to a device counts as the device.
  files::FileInfo info;
  return !path.empty() && files::file_service().inspect(path, files::FollowLinks::yes, info) == 0 &&
         info.kind == files::FileKind::other;
}

bool writes_a_file(TargetKind kind) {
  return kind == TargetKind::file || kind == TargetKind::pdf_file;
}

bool makes_a_pdf(TargetKind kind) {
  return kind == TargetKind::pdf_file || kind == TargetKind::pdf_command ||
         kind == TargetKind::print_queue;
}

// Trims spaces only: "  lp " has its first other character at 2 and its last at 3, so two
// characters are kept. Nothing but blanks gives "", which stands for the default queue.
std::string without_blanks_around(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

}  // namespace

// Quotes have no meaning here: -T "a b" becomes the three words -T, "a and b". A run of blanks
// makes no empty word, and a command of blanks alone gives no words, which target_ready() refuses.
std::vector<std::string> command_words(std::string_view command) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < command.size()) {
    std::size_t start = command.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    std::size_t end = command.find(' ', start);
    if (end == std::string_view::npos) end = command.size();
    words.emplace_back(command.substr(start, end - start));
    at = end;
  }
  return words;
}

PrinterTarget parse_target(std::string_view setting, std::string_view start_directory) {
  PrinterTarget target;
  if (setting.empty()) {
    target.path = absolute_path(default_file_name, start_directory);
  } else if (setting.starts_with("|")) {
    target.kind = TargetKind::command;
    target.words = command_words(setting.substr(1));
  } else if (setting.starts_with("pdf|")) {
    target.kind = TargetKind::pdf_command;
    target.words = command_words(setting.substr(4));
  } else if (setting.starts_with("cups:")) {
    target.kind = TargetKind::print_queue;
    target.queue = without_blanks_around(setting.substr(5));
  } else if (setting.starts_with("cups-raw:")) {
    target.kind = TargetKind::raw_print_queue;
    target.queue = without_blanks_around(setting.substr(9));
  } else if (setting.starts_with("pdf:")) {
    target.kind = TargetKind::pdf_file;
    // "pdf:" with no file leaves the path empty instead of taking the default name, and
    // target_ready() then answers false.
    if (setting.size() > 4) target.path = absolute_path(setting.substr(4), start_directory);
  } else {
    // Whatever matches no prefix is a file name, so a mistyped prefix ends up as part of a path.
    // The kind stays at its default, file.
    target.path = absolute_path(setting, start_directory);
  }
  return target;
}

bool target_ready(const PrinterTarget& target, Patience& patience,
                  std::unique_ptr<PrinterSink>& held) {
  // A device held from an earlier check is let go before the same one may be opened again.
  held.reset();
  if (writes_a_file(target.kind) && is_device(target.path)) {
    auto device = std::make_unique<DeviceSink>(patience);
    if (!device->open(target.path).ok()) return false;
    held = std::move(device);
    return true;
  }
  switch (target.kind) {
    case TargetKind::file:
    case TargetKind::pdf_file:
      return file_writable(target.path);
    case TargetKind::command:
    case TargetKind::pdf_command:
      return !target.words.empty() && !processes::find_program(target.words.front()).empty();
    case TargetKind::print_queue:
    case TargetKind::raw_print_queue: {
      std::string unloaded;
      PrintService* service = load_print_service(unloaded);
      return service != nullptr && service->has_queue(target.queue);
    }
  }
  // Reached only by a kind outside the enum's values, as each case above returns.
  return false;
}

std::unique_ptr<PrinterSink> open_target(const PrinterTarget& target,
                                         processes::ProcessTable& children, Patience& patience,
                                         std::unique_ptr<PrinterSink> held,
                                         runtime::PrintOutcome& outcome) {
  std::unique_ptr<PrinterSink> sink;
  // Cleared at the start, because a held sink goes through no open() that would set it.
  outcome = {};
  if (held != nullptr) {
    // Taken without comparing it to the target: the caller must pass what target_ready() gave back
    // for this same target.
    sink = std::move(held);
  } else if (writes_a_file(target.kind) && is_device(target.path)) {
    auto device = std::make_unique<DeviceSink>(patience);
    outcome = device->open(target.path);
    sink = std::move(device);
  } else {
    switch (target.kind) {
      case TargetKind::file:
      case TargetKind::pdf_file: {
        auto file = std::make_unique<ChannelSink>();
        // A PDF replaces the file once it is whole; the printer's own stream piles up.
        outcome =
            file->open(target.path, target.kind == TargetKind::file ? runtime::FileMode::append
                                                                    : runtime::FileMode::output);
        sink = std::move(file);
        break;
      }
      case TargetKind::command:
      case TargetKind::pdf_command: {
        auto command = std::make_unique<CommandSink>(children, patience);
        outcome = command->open(target.words);
        sink = std::move(command);
        break;
      }
      case TargetKind::print_queue:
      case TargetKind::raw_print_queue: {
        auto job = std::make_unique<PrintServiceSink>(patience);
        outcome = job->open(target.queue, target.kind == TargetKind::print_queue
                                              ? DocumentFormat::pdf
                                              : DocumentFormat::printer_stream);
        sink = std::move(job);
        break;
      }
    }
  }
  // The sink that failed to open is destroyed here, unfinished, and so abandons its printout.
  if (!outcome.ok()) return nullptr;
  // Applies to a held device too. The PdfSink takes over the sink beneath it: for "pdf|lpr" the
  // pages go through a PdfSink into a CommandSink.
  if (makes_a_pdf(target.kind)) {
    return PdfSink::open(std::move(sink), patience, outcome);
  }
  return sink;
}

}  // namespace platform::printer
