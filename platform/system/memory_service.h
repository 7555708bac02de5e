#pragma once
// The memory the process may use, behind an interface so that tests can answer for the
// system (a small machine, a tight limit) without changing it.

#include <cstdint>

namespace platform::system {

// What one record line held in the store costs, its 75 characters included: a loaded index
// stays in the block it was read into, 77 bytes a line with its CR LF, and each slot takes 4
// bytes more (the store's tests measure it).
inline constexpr std::int64_t bytes_per_record_held = 81;

class MemoryService {
 public:
  virtual ~MemoryService() = default;
  // The memory this process may really use, in bytes: what the system has available, less
  // what a limit on the process or its control group leaves.
  virtual std::int64_t usable_bytes() = 0;
};

// The service on the real system: /proc/meminfo, the control group's files, the process's
// limits.
class SystemMemoryService : public MemoryService {
 public:
  std::int64_t usable_bytes() override;
};

// The service in use: the real one unless a test installed another.
MemoryService& memory_service();

// Puts a service in place (nullptr: the real one again) and gives back the one it replaces.
// The caller keeps ownership.
MemoryService* install_memory_service(MemoryService* service);

}  // namespace platform::system
