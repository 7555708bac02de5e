/*
 * Builds fixtures for the tests, from single record lines up to whole index files and scripts, and
 * reads the record store and the demo files back for comparison. The column layout lives in
 * record_line and the line ends in index_bytes, so a change to either reaches the fixtures built
 * on them.
 */
#include "tests/support/records.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include "store/record_store.h"

namespace testing_support {

std::string record_line(std::string_view recipe, std::string_view category, std::string_view source,
                        std::string_view page) {
  // The fields overwrite blanks in place, which keeps the length at 75 as long as `source` has at
  // most 29 characters.
  std::string line(75, ' ');
  line.replace(0, recipe.size(), recipe);
  line.replace(29, category.size(), category);
  line.replace(46, source.size(), source);
  // Page "12" starts at column 73 and "140" at 72, so both end in column 74.
  line.replace(75 - page.size(), page.size(), page);
  return line;
}

std::string index_bytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

const std::vector<std::string>& four_recipes() {
  static const std::vector<std::string> recipes = {
      record_line("Apple Pie", "Dessert", "Baking Book", "12"),
      record_line("Stew", "Main", "Kitchen Notes", "3"),
      record_line("Fudge", "DESSERTS", "Candy Notes", "140"),
      record_line("Pie", "Dessert", "Diner", "7"),
  };
  return recipes;
}

std::string numbered_index(int records) {
  std::vector<std::string> lines;
  for (int i = 1; i <= records; ++i) lines.push_back(record_line("Recipe " + std::to_string(i)));
  return index_bytes(lines);
}

std::vector<std::string> records_held() {
  std::vector<std::string> lines;
  for (std::int32_t slot = 0; slot < store::records.record_count; ++slot) {
    lines.emplace_back(store::record_line(slot));
  }
  return lines;
}

std::string demo_file(const std::string& name) {
  // A file that cannot be opened gives an empty string, not an error.
  std::ifstream in(std::string(KELMAR_SOURCE_DIR) + "/demo/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string after_about(std::string_view script) {
  return "key Space\n" + std::string(script);
}

}  // namespace testing_support
