// What the machine has, for app/runtime/system.h: the display adapter, the mouse, the memory.

#include "app/runtime/system.h"

#include "platform/current_machine.h"
#include "platform/service_state.h"
#include "platform/system/memory_service.h"

namespace runtime {

int display_adapter_class() {
  return platform::machine().options.adapter_class;
}

bool mouse_installed() {
  return platform::machine().options.mouse;
}

std::int64_t free_memory_bytes() {
  const platform::Options& options = platform::machine().options;
  if (options.memory_bytes) return *options.memory_bytes;
  // The figure counts 75-byte record lines; a line held in memory really costs its slot as
  // well, so the usable memory is scaled down to keep the capacity honest.
  std::int64_t usable = platform::system::memory_service().usable_bytes();
  return usable / platform::system::bytes_per_record_held * 75;
}

}  // namespace runtime

namespace runtime {

void set_end_request_handler(void (*handler)()) {
  platform::machine().state().system.end_request_handler = handler;
}

void set_script_end_handler(void (*handler)()) {
  platform::machine().state().system.script_end_handler = handler;
}

}  // namespace runtime
