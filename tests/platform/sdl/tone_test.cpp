/*
 * Checks the samples of a square-wave tone: their number, level and fades, the silence given for
 * frequencies out of range, and that a tone made in segments equals the one made at once. The
 * expected values come from the two constants below and the audio rate, and the tests share no
 * other state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/sdl/private/tone_player.h"

namespace platform::sdl {
namespace {

constexpr int amplitude = 8000;
// Whole samples in a millisecond: at 44100 Hz the division gives 44.
constexpr int fade_samples = audio_rate_hz / 1000;

TEST(ToneSamples, SquareWaveOfTheFrequencyAtFullAmplitudeBetweenTheFades) {
  // 441 Hz: a period of exactly 100 samples.
  std::vector<std::int16_t> samples = tone_samples(441, 4410);
  ASSERT_EQ(samples.size(), 4410u);
  for (std::size_t i = fade_samples; i < samples.size() - fade_samples; ++i) {
    int expected = (i % 100) < 50 ? amplitude : -amplitude;
    ASSERT_EQ(samples[i], expected) << "sample " << i;
  }
}

TEST(ToneSamples, FadesInAndOutOverAMillisecond) {
  std::vector<std::int16_t> samples = tone_samples(441, 4410);
  // One step of the fade is 8000 / 44 = 181, and the 1 added leaves room for rounding.
  EXPECT_LE(std::abs(samples.front()), amplitude / fade_samples + 1);
  EXPECT_LE(std::abs(samples.back()), amplitude / fade_samples + 1);
  // The last 44 samples change sign at sample 4400, so only absolute values rise steadily from
  // either end.
  for (int i = 1; i < fade_samples; ++i) {
    EXPECT_GT(std::abs(samples[i]), std::abs(samples[i - 1])) << i;
    EXPECT_GT(std::abs(samples[samples.size() - 1 - i]), std::abs(samples[samples.size() - i]))
        << i;
  }
  // A tone shorter than both fades never reaches full loudness.
  std::vector<std::int16_t> blip = tone_samples(441, fade_samples);
  int loudest = 0;
  for (std::int16_t sample : blip) loudest = std::max(loudest, std::abs(int{sample}));
  EXPECT_GT(loudest, 0);
  EXPECT_LT(loudest, amplitude);
}

TEST(ToneSamples, FrequenciesOutOfRangeAreSilenceOfTheSameLength) {
  for (int frequency_hz : {0, -5, lowest_tone_hz - 1, audio_rate_hz}) {
    std::vector<std::int16_t> samples = tone_samples(frequency_hz, 1000);
    EXPECT_EQ(samples.size(), 1000u) << frequency_hz;
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](auto s) { return s == 0; }))
        << frequency_hz;
  }
  std::vector<std::int16_t> lowest = tone_samples(lowest_tone_hz, 1000);
  EXPECT_TRUE(std::any_of(lowest.begin(), lowest.end(), [](auto s) { return s != 0; }));
}

TEST(ToneSamples, SegmentsQueuedOneAfterAnotherMakeTheWholeTone) {
  constexpr int total = 10'000;
  std::vector<std::int16_t> whole = tone_samples(523, total);
  std::vector<std::int16_t> pieces(total);
  // Steps of 3333 leave a last segment of one sample, at 9999. Each call gets the whole length as
  // well, since the place of the closing fade depends on it.
  for (int first = 0; first < total; first += 3'333) {
    int count = std::min(3'333, total - first);
    tone_segment(523, total, first, std::span(pieces).subspan(first, count));
  }
  EXPECT_EQ(pieces, whole);
}

}  // namespace
}  // namespace platform::sdl
