// The block loader of app/runtime/block_load.h on the channels of the machine of the run.

#include "app/runtime/block_load.h"

#include "platform/services/current_machine.h"
#include "platform/services/service_state.h"

namespace runtime {

LineLoad load_lines_into_block(int channel, std::int64_t max_lines, BlockSink& sink) {
  return platform::services::channel_table(platform::machine())
      .load_lines_into_block(channel, max_lines, sink);
}

}  // namespace runtime
