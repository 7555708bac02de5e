#pragma once
// The title of the host window, around the picture: the program, the file, the number of
// records and a mark for unsaved changes ("Kelmar v3.3 - recipes.idx (1,234) *").

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// Without a file (after a Clear) the title has no file part: "Kelmar v3.3 (0)".
std::string host_title_text(std::string_view program_title, std::string_view file_name,
                            std::int64_t record_count, bool modified);

// The title of the program's state now.
std::string host_title_now();

// Gives the host window the title of the program's state now, and makes it follow the state
// while a command runs; the platform passes it on only when it changed.
void show_host_title();

}  // namespace app
