/*
 * Turns format names into formats, words messages and carries records to the command's output. A
 * WritingSink has its writer put text into an OutputBlocks buffer, which is passed on and emptied
 * whenever it reaches a block; finish() must come last, as it writes the remainder and reports the
 * failure.
 */
#include "interchange/command_parts.h"

#include <cstdio>
#include <map>
#include <new>
#include <stdexcept>

#include "interchange/files.h"

namespace interchange {
namespace {

// Output is handed on in blocks of about this size.
constexpr std::size_t output_block_bytes = 1 << 20;

}  // namespace

void say(std::string_view command, const std::string& text) {
  // A string_view need not end in a zero byte, so its length is passed as the precision, which
  // printf takes as an int.
  std::fprintf(stderr, "kelmar %.*s: %s\n", static_cast<int>(command.size()), command.data(),
               text.c_str());
}

std::string count_of(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

Format format_named(const std::string& name) {
  static const std::map<std::string, Format> names = {{"csv", Format::csv},
                                                      {"json", Format::json},
                                                      {"jsonl", Format::jsonl},
                                                      {"text", Format::text}};
  // An unknown name throws std::out_of_range, so names must be checked before they come here.
  return names.at(name);
}

Format listing_format(const std::string& name) {
  if (!name.empty()) return format_named(name);
  return standard_output_is_terminal() ? Format::text : Format::csv;
}

// The writer is given the buffer inside blocks_, which therefore has to be declared, and so
// constructed, before writer_.
WritingSink::WritingSink(Format format) : writer_(format, blocks_.text()) {
  writer_.begin();
}

void WritingSink::add(std::string_view line) {
  writer_.add(line);
  blocks_.pass_on();
}

std::string WritingSink::finish() {
  // The writer ends first, so that whatever it still adds to the buffer goes out with the last
  // block.
  writer_.end();
  return blocks_.finish();
}

void OutputBlocks::pass_on() {
  if (pending_.size() < output_block_bytes) return;
  write_output(pending_);
  pending_.clear();
}

void OutputBlocks::pass_on_with(std::string_view more) {
  // The pending text goes first to keep the output in order; more is written directly, without
  // being copied into the buffer.
  write_output(pending_);
  pending_.clear();
  write_output(more);
}

std::string OutputBlocks::finish() {
  write_output(pending_);
  pending_.clear();
  return finish_output();
}

std::string hold_index_lines(const std::string& index, HoldingSink& held) {
  // The lines held are addressed within 4 GiB.
  try {
    return load_index_lines(index, held);
  } catch (const std::length_error&) {
    return "too large to be held in memory";
  } catch (const std::bad_alloc&) {
    return "too large to be held in memory";
  }
}

}  // namespace interchange
