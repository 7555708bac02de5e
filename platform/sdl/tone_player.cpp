#include "platform/sdl/private/tone_player.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <limits>

#include "platform/sdl/private/sdl_api.h"

namespace platform::sdl {
namespace {

constexpr int amplitude = 8000;
constexpr std::int64_t fade_samples = audio_rate_hz / 1000;
constexpr std::int64_t microseconds_per_second = 1'000'000;

// Small device buffers keep a tone close to the program's clock.
constexpr Uint16 device_buffer_samples = 512;

// What may be left over of a tone that has ended on the program's clock: the device pulls the
// queue a buffer or two behind it. More than that is a tone still sounding, which the new one
// cuts.
constexpr std::uint32_t leftover_bytes = 2422 * sizeof(std::int16_t);  // one clock tick

// A long tone is kept queued this far ahead, and topped up when less than half is left.
constexpr std::int64_t queue_ahead_samples = audio_rate_hz;
constexpr std::int64_t keep_up_interval_us = 250'000;

constexpr std::int64_t close_after_silence_us = 3 * microseconds_per_second;

// ALSA writes what it finds wrong to standard error itself, and on a machine without a sound
// card that is a screenful of lines about a card that is not there while SDL looks for one.
// The machine without sound is expected (the bell stays silent), so ALSA's own lines are
// silenced in the library that SDL loads, before SDL looks.
void quiet_alsa_handler(const char*, int, const char*, int, const char*, ...) {}

void silence_alsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  auto set_handler = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler != nullptr) set_handler(quiet_alsa_handler);
  // The library stays loaded, so that the handler stays in place for SDL.
}

}  // namespace

void tone_segment(int frequency_hz, std::int64_t total_samples, std::int64_t first,
                  std::span<std::int16_t> out) {
  bool audible = frequency_hz >= lowest_tone_hz && 2 * frequency_hz <= audio_rate_hz;
  for (std::size_t n = 0; n < out.size(); ++n) {
    std::int64_t i = first + static_cast<std::int64_t>(n);
    if (!audible || i < 0 || i >= total_samples) {
      out[n] = 0;
      continue;
    }
    // Which half period sample i falls in, counted exactly in integers.
    bool high = (i * frequency_hz * 2 / audio_rate_hz) % 2 == 0;
    std::int64_t edge = std::min({i + 1, total_samples - i, fade_samples});
    std::int64_t level = amplitude * edge / fade_samples;
    out[n] = static_cast<std::int16_t>(high ? level : -level);
  }
}

std::vector<std::int16_t> tone_samples(int frequency_hz, std::int64_t total_samples) {
  std::vector<std::int16_t> samples(
      static_cast<std::size_t>(std::max<std::int64_t>(total_samples, 0)));
  tone_segment(frequency_hz, total_samples, 0, samples);
  return samples;
}

TonePlayer::~TonePlayer() {
  close_device();
  if (subsystem_started_) sdl_api().SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool TonePlayer::open_device() {
  if (device_ != 0) return true;
  if (unavailable_) return false;
  if (!subsystem_started_) {
    silence_alsa();
    if (sdl_api().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      unavailable_ = true;
      return false;
    }
    subsystem_started_ = true;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = audio_rate_hz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = device_buffer_samples;
  wanted.callback = nullptr;  // fed with SDL_QueueAudio
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to whatever the device really takes.
  device_ = sdl_api().SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    unavailable_ = true;
    return false;
  }
  sdl_api().SDL_PauseAudioDevice(device_, 0);
  return true;
}

void TonePlayer::close_device() {
  if (device_ == 0) return;
  sdl_api().SDL_CloseAudioDevice(device_);
  device_ = 0;
}

void TonePlayer::play(int frequency_hz, std::int64_t duration_us, std::int64_t now_us) {
  if (duration_us <= 0 || !open_device()) return;
  if (sdl_api().SDL_GetQueuedAudioSize(device_) > leftover_bytes)
    sdl_api().SDL_ClearQueuedAudio(device_);
  frequency_hz_ = frequency_hz;
  total_samples_ =
      (duration_us * audio_rate_hz + microseconds_per_second / 2) / microseconds_per_second;
  queued_samples_ = 0;
  sound_ends_us_ = now_us + duration_us;
  queue_ahead();
}

void TonePlayer::queue_ahead() {
  auto waiting =
      static_cast<std::int64_t>(sdl_api().SDL_GetQueuedAudioSize(device_) / sizeof(std::int16_t));
  std::int64_t count = std::min(total_samples_ - queued_samples_, queue_ahead_samples - waiting);
  if (count <= 0) return;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
  tone_segment(frequency_hz_, total_samples_, queued_samples_, samples);
  sdl_api().SDL_QueueAudio(device_, samples.data(),
                           static_cast<Uint32>(count * sizeof(std::int16_t)));
  queued_samples_ += count;
}

void TonePlayer::keep_up(std::int64_t now_us) {
  if (device_ == 0) return;
  if (queued_samples_ < total_samples_) {
    if (sdl_api().SDL_GetQueuedAudioSize(device_) / sizeof(std::int16_t) <
        queue_ahead_samples / 2) {
      queue_ahead();
    }
  } else if (now_us - sound_ends_us_ > close_after_silence_us &&
             sdl_api().SDL_GetQueuedAudioSize(device_) == 0) {
    close_device();
  }
}

std::int64_t TonePlayer::keep_up_within_us() const {
  if (device_ == 0) return std::numeric_limits<std::int64_t>::max();
  if (queued_samples_ < total_samples_) return keep_up_interval_us;
  // An open device is closed at the next look after the silence; no need to wake for it.
  return std::numeric_limits<std::int64_t>::max();
}

std::uint32_t TonePlayer::queued_bytes() const {
  return device_ == 0 ? 0 : sdl_api().SDL_GetQueuedAudioSize(device_);
}

}  // namespace platform::sdl
