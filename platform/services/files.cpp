// The files and directories of app/runtime/files.h: the channels of the machine of the run,
// on the file service.

#include "app/runtime/files.h"

#include "platform/current_machine.h"
#include "platform/files/any_case_names.h"
#include "platform/files/channels.h"
#include "platform/files/file_service.h"
#include "platform/service_state.h"

namespace runtime {
namespace {

// Asks for the machine afresh on each call instead of keeping a reference, so the channel
// functions below use the table of whichever machine is current at that moment.
platform::files::ChannelTable& channels() {
  return platform::machine().state().channels;
}

}  // namespace

std::string current_directory() {
  std::string path;
  // A failure of the service, any result but 0, is answered with the root. The caller gets a path
  // either way and can't tell a failure from really being in "/".
  if (platform::files::file_service().current_directory(path) != 0) return "/";
  return path;
}

// The service answers 0 for success. Any other result becomes false, so which error it was is lost
// here.
bool change_directory(std::string_view path) {
  return platform::files::file_service().change_directory(std::string(path)) == 0;
}

bool file_exists(std::string_view path) {
  return platform::files::file_exists(path);
}

FileStatus delete_file(std::string_view path) {
  return platform::files::delete_file(path);
}

FileStatus rename_file(std::string_view from, std::string_view to) {
  return platform::files::rename_file(from, to);
}

std::string file_ignoring_case(std::string_view path) {
  return platform::files::file_ignoring_case(path);
}

FileStatus delete_case_variants(std::string_view path, std::string_view spared) {
  return platform::files::delete_case_variants(path, spared);
}

bool same_file(std::string_view first, std::string_view second) {
  // With links followed, a symbolic link and the file it leads to count as one file, so two
  // different paths can give true.
  return platform::files::same_file(std::string(first), std::string(second),
                                    platform::files::FollowLinks::yes);
}

// The channel number is passed on as it came; the table decides about numbers out of range or
// already in use.
FileStatus open_file(int channel, std::string_view path, FileMode mode) {
  return channels().open(channel, path, mode);
}

FileStatus open_regular_file(int channel, std::string_view path) {
  return channels().open_regular_file(channel, path);
}

FileStatus open_file_keeping_backup(int channel, std::string_view path,
                                    std::string_view backup_path) {
  return channels().open_keeping_backup(channel, path, backup_path);
}

FileStatus close_file(int channel) {
  return channels().close(channel);
}

// Unlike the calls around it, this returns the text alone and no FileStatus.
std::string read_field(int channel) {
  return channels().read_field(channel);
}

FileStatus write_text(int channel, std::string_view text) {
  return channels().write_text(channel, text);
}

FileStatus write_line(int channel, std::string_view text) {
  return channels().write_line(channel, text);
}

// The limit goes through unchanged, so what zero or a negative count means is settled in the
// channel table.
LineLoad load_lines(int channel, std::int64_t max_lines, LineSink& sink) {
  return channels().load_lines(channel, max_lines, sink);
}

}  // namespace runtime
