#include "interchange/import_input.h"

#include <cstdio>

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
  if (!failure.empty()) return 0;
  std::size_t got = 0;
  failure = read_input(into, room, got);
  return got;
}

std::size_t ImportInput::expected_bytes() const {
  return input_size_bytes();
}

}  // namespace interchange
