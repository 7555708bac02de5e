#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform::sdl {

inline constexpr int audio_rate_hz = 44100;
inline constexpr int lowest_tone_hz = 37;

// Samples first .. first + out.size() of a square-wave tone of total_samples (mono, signed 16
// bits at audio_rate_hz), faded in and out over 1 ms so that it starts and stops without a
// click. Below lowest_tone_hz, and above what the rate can carry, the tone is silence.
void tone_segment(int frequency_hz, std::int64_t total_samples, std::int64_t first,
                  std::span<std::int16_t> out);
std::vector<std::int16_t> tone_samples(int frequency_hz, std::int64_t total_samples);

// Tones through the sound device, fire and forget. The device is opened when a tone first
// needs it and closed again after a while of silence, so that a waiting program holds no sound
// stream; a machine where it cannot be opened stays silent. A long tone is queued a second or
// so ahead, topped up by keep_up.
class TonePlayer {
 public:
  TonePlayer() = default;
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;
  ~TonePlayer();

  // A new tone cuts one still sounding, as on the PC speaker; what is left of a tone that has
  // all but ended on the program's clock plays out first.
  void play(int frequency_hz, std::int64_t duration_us, std::int64_t now_us);

  // Queues more of a long tone; closes the device once it has been silent for long enough.
  void keep_up(std::int64_t now_us);
  // How long the caller may sleep before keep_up is needed again.
  std::int64_t keep_up_within_us() const;

  bool device_open() const { return device_ != 0; }
  bool unavailable() const { return unavailable_; }
  std::uint32_t queued_bytes() const;

 private:
  bool open_device();
  void close_device();
  void queue_ahead();

  std::uint32_t device_ = 0;
  bool subsystem_started_ = false;
  bool unavailable_ = false;

  // The tone being queued.
  int frequency_hz_ = 0;
  std::int64_t total_samples_ = 0;
  std::int64_t queued_samples_ = 0;
  std::int64_t sound_ends_us_ = 0;
};

}  // namespace platform::sdl
