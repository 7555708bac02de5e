// The block loader of app/runtime/block_load.h on the channels of the machine of the run.

#include "app/runtime/block_load.h"

#include "platform/current_machine.h"
#include "platform/service_state.h"

namespace runtime {

LineLoad load_lines_into_block(int channel, std::int64_t max_lines, BlockSink& sink) {
  return platform::machine().state().channels.load_lines_into_block(channel, max_lines, sink);
}

}  // namespace runtime
