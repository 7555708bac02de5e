// The field reader of the input channels: one field at a time, up to a comma outside double
// quotes or the line end.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files/channel_basics.h"
#include "platform/files/channels.h"
#include "platform/files/file_service.h"

namespace platform::files {
namespace {

using runtime::FileMode;

constexpr std::size_t max_field_length = 256;
// A piece of 261 characters and its line end, as the line loader stores a line.
constexpr std::size_t most_bytes_a_field_takes = 263;

FileService& service() {
  return file_service();
}

// The next byte of an input channel, or -1 at the end of the file or after a failed read.
int next_byte(Channel& channel) {
  if (channel.taken >= channel.buffer.size()) {
    if (channel.at_end) return -1;
    channel.buffer.resize(read_block_bytes);
    std::size_t got = 0;
    int error = service().read(channel.handle, channel.buffer.data(), channel.buffer.size(), got);
    channel.buffer.resize(error == 0 ? got : 0);
    channel.bytes_read += static_cast<std::int64_t>(channel.buffer.size());
    channel.taken = 0;
    if (channel.buffer.empty()) {
      channel.at_end = true;
      channel.failure = error;
      return -1;
    }
  }
  return static_cast<unsigned char>(channel.buffer[channel.taken++]);
}

}  // namespace

std::string ChannelTable::read_field(int number) {
  Channel* channel = open_channel_for(number, FileMode::input, FileMode::input);
  if (channel == nullptr) return "";
  std::string field;
  auto keep = [&field](int byte) {
    if (field.size() < max_field_length) field.push_back(static_cast<char>(byte));
  };
  // No more bytes than a line of the loader takes, so that a file without a line end (or
  // a comma) is not read to its end for one field: past them the field ends, as a line would.
  std::size_t bytes_left = most_bytes_a_field_takes;
  auto take = [&bytes_left, channel] {
    if (bytes_left == 0) return -1;
    --bytes_left;
    return next_byte(*channel);
  };
  int byte = take();
  bool quoted = byte == '"';
  if (quoted) {
    for (byte = take(); byte >= 0 && byte != '"'; byte = take()) keep(byte);
    // What follows the closing quote up to the end of the field is dropped.
    if (byte == '"') byte = take();
    while (byte >= 0 && byte != ',' && byte != '\n') byte = take();
    return field;
  }
  bool carriage_return_held = false;
  for (; byte >= 0 && byte != ',' && byte != '\n'; byte = take()) {
    if (carriage_return_held) keep('\r');
    carriage_return_held = byte == '\r';
    if (!carriage_return_held) keep(byte);
  }
  // A CR ends the field only when a line end follows it.
  if (carriage_return_held && byte != '\n') keep('\r');
  return field;
}

}  // namespace platform::files
