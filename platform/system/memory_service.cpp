/*
 * Estimates usable memory as the smallest of several bounds, and keeps the pointer that decides
 * which service answers. Each call of usable_bytes reads the system afresh, so the result follows
 * the current load.
 */
#include "platform/system/memory_service.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace platform::system {
namespace {

SystemMemoryService system_service;
MemoryService* current_service = &system_service;

// A number from a line "Name: value kB" of /proc/meminfo, in bytes.
std::int64_t meminfo_bytes(const char* name) {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::int64_t kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes) {
    std::getline(meminfo, unit);
    if (key == name) return kilobytes * 1024;
  }
  return -1;
}

// A number in a file of the process's control group, or -1 ("max" or no such file).
std::int64_t cgroup_number(const char* file) {
  std::ifstream in(std::string("/sys/fs/cgroup/") + file);
  std::int64_t value = -1;
  if (!(in >> value)) return -1;
  return value;
}

}  // namespace

std::int64_t SystemMemoryService::usable_bytes() {
  std::int64_t usable = meminfo_bytes("MemAvailable:");
  // Without a MemAvailable line the estimate starts from 64 MiB, which the limits below can still
  // lower.
  if (usable < 0) usable = 64 << 20;
  std::int64_t limit = cgroup_number("memory.max");
  std::int64_t used = cgroup_number("memory.current");
  // A group already over its limit has 0 left, not a negative amount: limit 100 and 120 used give
  // 0.
  if (limit > 0 && used >= 0) usable = std::min(usable, std::max<std::int64_t>(0, limit - used));
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit bound{};
    if (getrlimit(resource, &bound) == 0 && bound.rlim_cur != RLIM_INFINITY) {
      // The limit covers what the process already holds, so only half is offered: 1 GiB gives at
      // most 512 MiB.
      usable = std::min<std::int64_t>(usable, static_cast<std::int64_t>(bound.rlim_cur) / 2);
    }
  }
  return usable;
}

MemoryService& memory_service() {
  return *current_service;
}

MemoryService* install_memory_service(MemoryService* service) {
  MemoryService* previous = current_service;
  current_service = service != nullptr ? service : &system_service;
  return previous;
}

}  // namespace platform::system
