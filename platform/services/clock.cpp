// The clock, pauses, tones and the bell of app/runtime/clock.h on the machine of the run.

#include "app/runtime/clock.h"

#include <cstdio>
#include <ctime>

#include "platform/current_machine.h"

namespace runtime {
namespace {

using platform::machine;
using platform::Machine;

// The wall clock as the run sees it: where the run began plus the run's own clock, so that a
// headless run's virtual time shows in its dates and times as well.
std::tm local_time_now() {
  Machine& m = machine();
  std::time_t seconds =
      static_cast<std::time_t>((m.wall_clock_start_us() + m.now_us()) / 1'000'000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

std::string two_digits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

}  // namespace

void tone(int frequency_hz, int duration_ticks) {
  machine().tone(frequency_hz, duration_ticks);
}

void pause(int ticks) {
  Machine& m = machine();
  if (ticks <= 0) return;
  m.sleep_until(m.now_us() + static_cast<std::int64_t>(ticks) * platform::microseconds_per_tick);
}

std::int64_t clock_ticks() {
  return machine().now_ticks();
}

std::string date_text() {
  std::tm now = local_time_now();
  return two_digits(now.tm_mon + 1) + "/" + two_digits(now.tm_mday) + "/" +
         std::to_string(now.tm_year + 1900);
}

std::string time_text() {
  std::tm now = local_time_now();
  return two_digits(now.tm_hour) + ":" + two_digits(now.tm_min) + ":" + two_digits(now.tm_sec);
}

void bell() {
  machine().bell();
}

}  // namespace runtime
