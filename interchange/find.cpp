// kelmar find: the records that hold every piece asked for, read in parts on several threads,
// each part searched in one pass by its own thread and its matches written out in its own text;
// the texts are then written in the file's order.

#include <memory>
#include <string>
#include <vector>

#include "interchange/command_parts.h"
#include "interchange/commands.h"
#include "interchange/files.h"
#include "interchange/search.h"

namespace interchange {
namespace {

class FindInParts : public PartReader {
 public:
  FindInParts(const RecordSearch& search, Format format) : search_(search), format_(format) {}

  void begin_parts(std::size_t count) override {
    for (std::size_t part = 0; part < count; ++part)
      parts_.push_back(std::make_unique<Part>(format_));
  }

  void take_lines(std::size_t number, std::string_view lines) override {
    Part& part = *parts_[number];
    search_.add_matches(lines, part.matches);
    for (std::string_view record : part.matches) part.writer.add(record);
    part.found += part.matches.size();
    part.matches.clear();
  }

  // Writes the parts' matches in their order: the error of the output, or "".
  std::string write_all(std::size_t& found) {
    OutputBlocks output;
    RecordWriter writer(format_, output.text());
    writer.begin();
    found = 0;
    for (std::unique_ptr<Part>& part : parts_) {
      writer.follow_with(part->found);
      output.pass_on_with(part->output);
      found += part->found;
      part.reset();
    }
    writer.end();
    return output.finish();
  }

 private:
  struct Part {
    // The room asked for at once is taken from the system only as it is written.
    explicit Part(Format format) : writer(format, output) { output.reserve(1 << 20); }
    std::string output;
    RecordWriter writer;
    std::vector<std::string_view> matches;
    std::size_t found = 0;
  };

  const RecordSearch& search_;
  Format format_;
  std::vector<std::unique_ptr<Part>> parts_;
};

}  // namespace

int find_records(const FindRequest& request) {
  std::vector<std::string> pieces;
  for (const std::string& word : request.words) {
    std::string cp437;
    std::string wrong = cp437_of_utf8(word, cp437);
    if (!wrong.empty()) {
      // Built once, as the loop ends.
      // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
      say("find", "the search text \"" + word + "\": " + wrong);
      return exit_trouble;
    }
    pieces.push_back(std::move(cp437));
  }
  RecordSearch search(request.field, request.folding, pieces);
  open_output("");
  FindInParts finder(search, listing_format(request.format_name));
  std::string failure = read_index_in_parts(request.index, finder);
  if (!failure.empty()) {
    say("find", request.index + ": " + failure);
    return exit_trouble;
  }
  std::size_t found = 0;
  failure = finder.write_all(found);
  if (!failure.empty()) {
    say("find", "standard output: " + failure);
    return exit_trouble;
  }
  return found > 0 ? exit_done : exit_refused;
}

}  // namespace interchange
