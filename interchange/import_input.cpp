/*
 * Feeds import's input to the reader of its format and carries the finished lines away. The
 * readers pull blocks through InputBlocks and fill the builder, whose problems are told
 * afterwards. BackgroundOutput passes pieces to its writing thread through a queue under one mutex
 * and one condition variable, and hands emptied strings back for reuse. Only finish tells the
 * caller that the writing ran out of memory; the destructor merely joins the thread.
 */
#include "interchange/import_input.h"

#include <cstdio>
#include <new>
#include <system_error>

#include "interchange/command_parts.h"
#include "interchange/files.h"

namespace interchange {
namespace {

std::string place_text(const Problem& problem) {
  std::string place = std::to_string(problem.line);
  if (problem.column > 0) place += ":" + std::to_string(problem.column);
  return place;
}

// The whole of an input, for the readers that take it at once.
std::string whole_text(InputBlocks& input) {
  constexpr std::size_t block = 1 << 20;
  std::string text;
  // Room made once, so that a large input is not held twice while it grows.
  text.reserve(input.expected_bytes() + block);
  for (;;) {
    std::size_t used = text.size();
    text.resize(used + block);
    std::size_t got = input.read(text.data() + used, block);
    // Cuts off the room that the read left unfilled, so the text has its exact length once a read
    // gives 0.
    text.resize(used + got);
    if (got == 0) return text;
  }
}

}  // namespace

void read_records(Format format, InputBlocks& input, IndexBuilder& builder) {
  if (format == Format::csv) {
    read_csv(input, builder);
  } else if (format == Format::json) {
    read_json(whole_text(input), builder);
  } else {
    read_json_lines(input, builder);
  }
}

void tell_problems(const std::string& shown_in, const IndexBuilder& builder) {
  for (const Problem& problem : builder.problems()) {
    std::fprintf(stderr, "kelmar import: %s:%s: %s\n", shown_in.c_str(),
                 place_text(problem).c_str(), problem.message.c_str());
  }
  std::size_t untold = builder.problem_count() - builder.problems().size();
  if (untold > 0) say("import", "and " + count_of(untold, "problem", "problems") + " more");
}

std::size_t ImportInput::read(char* into, std::size_t room) {
  // A failure ends the input for good, and the first error is not overwritten by a later read.
  if (!failure.empty()) return 0;
  std::size_t got = 0;
  failure = read_input(into, room, got);
  return got;
}

BackgroundOutput::BackgroundOutput() {
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // Written at once, then.
  }
}

BackgroundOutput::~BackgroundOutput() {
  end_thread();
}

void BackgroundOutput::take(std::string& piece) {
  if (!thread_.joinable()) {
    write_output(piece);
    piece.clear();
    return;
  }
  // So many pieces wait at most: the reading waits for the writing beyond that.
  constexpr std::size_t most_waiting = 8;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return waiting_.size() < most_waiting; });
  waiting_.push_back(std::move(piece));
  piece.clear();
  if (!written_.empty()) {
    piece.swap(written_.back());
    written_.pop_back();
  }
  changed_.notify_all();
}

void BackgroundOutput::finish() {
  end_thread();
  if (out_of_memory_) throw std::bad_alloc();
}

void BackgroundOutput::end_thread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundOutput::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
    // Nothing waiting here means that ending_ is set, so pieces queued before the end are still
    // written.
    if (waiting_.empty()) return;
    std::string piece = std::move(waiting_.front());
    waiting_.pop_front();
    // The lock is let go during the write, so that take can queue further pieces meanwhile.
    lock.unlock();
    bool written = true;
    try {
      write_output(piece);
    } catch (const std::bad_alloc&) {
      // An exception leaving the thread's function would end the program, so it is noted and
      // finish throws it anew after the join.
      written = false;
    }
    piece.clear();
    lock.lock();
    out_of_memory_ = out_of_memory_ || !written;
    written_.push_back(std::move(piece));
    changed_.notify_all();
  }
}

std::size_t ImportInput::expected_bytes() const {
  return input_size_bytes();
}

}  // namespace interchange
