#pragma once
// The settings that outlive a run, in $XDG_CONFIG_HOME/kelmar/settings: "key = value" lines,
// blank lines and lines starting with "#" skipped. The keys: "printer", a printer target, and
// "scale", how the picture fills the window (sharp or integer).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_setup.h"

namespace platform {

struct SavedSettings {
  std::string printer_target;
  std::optional<PictureScale> scale;
};

// The settings of `text`; each line that cannot be used is named in `problems` as
// "NAME:LINE: what is wrong", and the rest of the lines still count.
SavedSettings read_settings_text(std::string_view text, std::string_view name,
                                 std::vector<std::string>& problems);

// The settings of the file at `path`: none when it does not exist; one problem when it is a
// folder or anything else but a regular file, larger than 64 KB, not text, or cannot be read
// (with the system's reason: a loop of symbolic links, no permission).
SavedSettings read_settings_file(const std::string& path, std::vector<std::string>& problems);

}  // namespace platform
