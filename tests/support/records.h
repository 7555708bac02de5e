#pragma once
// Record lines and index files for the tests' fixtures.

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A record line of exactly 75 characters, without its line end, the page right-aligned.
std::string record_line(std::string_view recipe, std::string_view category = "Soup",
                        std::string_view source = "Kitchen Notes", std::string_view page = "12");

// The bytes of an index file: every line followed by CR LF.
std::string index_bytes(const std::vector<std::string>& lines);

// Four records for Find and its cards: the Category holds "dessert" in #1, #3 (as
// "DESSERTS") and #4, and not in #2.
const std::vector<std::string>& four_recipes();

// Closes the About box and searches the Category of the records on the screen for dessert.
inline constexpr const char* find_dessert =
    "key Space\nkey Alt+F\nkey s\nkey c\ntype dessert\nkey Enter\n";

// An index file of records named "Recipe 1", "Recipe 2", ...
std::string numbered_index(int records);

// The record lines the store holds now, in slot order.
std::vector<std::string> records_held();

// The bytes of a file of the demo collection in demo/.
std::string demo_file(const std::string& name);

// A script that first closes the About box of the start.
std::string after_about(std::string_view script);

}  // namespace testing_support
