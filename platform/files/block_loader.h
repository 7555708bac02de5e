#pragma once
// The line loader over a file of known size: the file read straight into one block, and the
// lines named by their place in it (see runtime::BlockSink).

#include <cstdint>

#include "app/runtime/block_load.h"
#include "platform/files/channels.h"

namespace platform::files {

// Reads the rest of the channel's file into one block, no more of it than max_lines slots can
// take, and hands the sink the pieces of the lines that block holds, then the block.
runtime::LineLoad load_into_block(Channel& channel, std::int64_t max_lines,
                                  runtime::BlockSink& sink);

}  // namespace platform::files
