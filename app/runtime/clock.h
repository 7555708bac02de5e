#pragma once
// The clock, pauses, tones and the bell (one tick is 65536 / 1193182 s, 18.2 a second).

#include <cstdint>
#include <string>

namespace runtime {

// A square-wave tone; it returns when the tone ends. Duration 0 lasts to the next tick.
void tone(int frequency_hz, int duration_ticks);

// Lets the given number of ticks pass.
void pause(int ticks);

// Ticks since the program started.
std::int64_t clock_ticks();

// "MM/DD/YYYY" and "HH:MM:SS".
std::string date_text();
std::string time_text();

// Character 7 written to the screen: a short beep.
void bell();

}  // namespace runtime
