#pragma once
// What the machine has: the display adapter, the mouse and the memory for records.

#include <cstdint>

namespace runtime {

// Class of the display adapter: 3 means EGA or better (the only class this platform answers,
// unless a test asks for another).
int display_adapter_class();

// Whether a mouse answers its reset.
bool mouse_installed();

// The free-memory figure from which the record capacity is computed, in bytes.
std::int64_t free_memory_bytes();

// What the program does when the system asks it to end (SIGTERM or SIGHUP: the session ends,
// the service manager stops it). The handler runs once, where the program next looks for
// input, and must not wait for input itself; the run then ends with status 0, as after Quit.
void set_end_request_handler(void (*handler)());

// What the program does when a headless run ends because its script is done (or, without a
// script, because no input came): the handler runs once, under the same rules.
void set_script_end_handler(void (*handler)());

}  // namespace runtime
