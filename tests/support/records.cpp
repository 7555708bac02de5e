#include "tests/support/records.h"

namespace testing_support {

std::string record_line(std::string_view recipe, std::string_view category,
                        std::string_view source, std::string_view page) {
  std::string line(75, ' ');
  line.replace(0, recipe.size(), recipe);
  line.replace(29, category.size(), category);
  line.replace(46, source.size(), source);
  line.replace(75 - page.size(), page.size(), page);
  return line;
}

std::string index_bytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string numbered_index(int records) {
  std::vector<std::string> lines;
  for (int i = 1; i <= records; ++i) lines.push_back(record_line("Recipe " + std::to_string(i)));
  return index_bytes(lines);
}

std::string after_about(std::string_view script) { return "key Space\n" + std::string(script); }

}  // namespace testing_support
