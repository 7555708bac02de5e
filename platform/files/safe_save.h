#pragma once
// The safe save of an output channel: a new file beside the one it replaces, put in its place
// (and the old one kept as a backup where asked) only once it is whole. Every call returns 0 or
// the errno value of the failure.

#include <string>
#include <string_view>

#include "platform/files/channels.h"

namespace platform::files {

// Readies an output channel onto `path`: onto a new file beside a regular one, or straight
// onto a device; with a backup_path, the file it replaces is to be kept under that name.
int open_output(Channel& channel, const std::string& path, const std::string& backup_path,
                OutputTarget accepted);
// Hands the bytes written so far to the file; the channel's first failure from then on.
int flush(Channel& channel);
// Hands bytes to the file straight away, after those flushed before.
int write_out(Channel& channel, std::string_view bytes);
// Closes an output channel, putting its new file in place; on failure the new file is gone and
// the old files are as they were.
int close_output(Channel& channel);

// Whether `path` is a temporary that process `maker` made and left behind when it ended: a
// regular file of this user, `maker` not this process and no longer running. Whoever names
// such temporaries may remove it.
bool left_by_ended_process(const std::string& path, long maker);

}  // namespace platform::files
