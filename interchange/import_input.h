#pragma once
// The input of import as its readers take it, and the problems they met as import tells them.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interchange/readers.h"
#include "interchange/record_text.h"

namespace interchange {

// The input opened with open_input, a block at a time: a failure to read ends it and is kept.
class ImportInput : public InputBlocks {
 public:
  std::size_t read(char* into, std::size_t room) override;
  std::size_t expected_bytes() const override;
  std::string failure;
};

// The records of the input in the format, into the builder (JSON is read whole, CSV as it
// comes); throws std::bad_alloc when they do not fit in memory.
void read_records(Format format, InputBlocks& input, IndexBuilder& builder);

// Writes the pieces of index lines handed to it to the command's output, in order, on a thread
// of its own while the input is still being read (at once where no thread can be made).
class BackgroundOutput {
 public:
  BackgroundOutput();
  // Waits for the pieces taken to be written (ends the thread).
  ~BackgroundOutput();
  BackgroundOutput(const BackgroundOutput&) = delete;
  BackgroundOutput& operator=(const BackgroundOutput&) = delete;

  // Takes the piece to write, leaving an empty string in its place (with the room of one
  // written before, so that no new memory is needed).
  void take(std::string& piece);
  // Waits until every piece taken is written; throws std::bad_alloc when the writing ran out of
  // memory.
  void finish();

 private:
  void end_thread();
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> waiting_;
  std::vector<std::string> written_;
  bool ending_ = false;
  bool out_of_memory_ = false;
  std::thread thread_;
};

// Each problem on standard error as "kelmar import: IN:LINE: ...", and how many more there were.
void tell_problems(const std::string& shown_in, const IndexBuilder& builder);

}  // namespace interchange
