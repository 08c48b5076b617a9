// The waves the speaker synthesizes, captured to WAV files and measured.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/sound.h"
#include "sound/wav.h"
#include "support/testutil.h"

namespace {

using soundtest::frequency;
using soundtest::read_wav;
using soundtest::zero_crossings;

// A speaker that captures into a WAV file in a fresh folder and keeps count
// of the time it waits; its clock stands still, so every second of a tone
// is waited out.
struct Capture {
  explicit Capture(int rate = rt::kSampleRate) {
    auto sink = std::make_unique<rt::WavSink>(dir / "sound.wav", rate);
    speaker = std::make_unique<rt::PcmSpeaker>(
        std::move(sink), std::make_unique<rt::SilentSpeaker>([](double) {}), [this](double s) { waited += s; },
        [] { return 0.0; });
  }
  soundtest::Wav wav() const { return read_wav(dir / "sound.wav"); }

  testutil::TempDir dir;
  double waited = 0;
  std::unique_ptr<rt::PcmSpeaker> speaker;
};

struct ToneCase {
  const char* name;
  double hz;
  double ticks;
  int rate;
  std::size_t samples;    // ticks / 18.2 seconds of samples
  std::size_t crossings;  // two a whole cycle
};

TEST(SquareWave, CapturedTonesHaveTheirFrequencyAndLength) {
  const ToneCase cases[] = {
      // 0.2 ticks is 10.99 ms: two cycles of 200 Hz, one of 100 Hz.
      {"refusal tone", 200, 0.2, 48000, 527, 4},
      {"error tone", 100, 0.2, 48000, 527, 2},
      {"wrong-answer tone", 50, 6, 48000, 15824, 32},
      {"erase click", 50, 0.1, 48000, 264, 0},
      {"frequency that does not divide the rate", 440, 8, 48000, 21099, 386},
      {"another sample rate", 200, 0.2, 44100, 485, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Capture cap(c.rate);
    cap.speaker->tone(c.hz, c.ticks);
    const auto wav = cap.wav();
    EXPECT_EQ(wav.rate, static_cast<std::uint32_t>(c.rate));
    ASSERT_EQ(wav.samples.size(), c.samples);
    EXPECT_NEAR(static_cast<double>(wav.samples.size()) / c.rate, c.ticks / 18.2, 1.0 / c.rate);
    const auto crossings = zero_crossings(wav.samples);
    EXPECT_EQ(crossings.size(), c.crossings);
    if (crossings.size() >= 2) {
      EXPECT_NEAR(frequency(crossings, c.rate), c.hz, c.hz * 0.005);
    }
    // A square wave: full height both ways, starting high, ending at rest.
    for (const auto s : wav.samples) ASSERT_TRUE(s == rt::kToneAmplitude || s == -rt::kToneAmplitude || s == 0) << s;
    EXPECT_EQ(wav.samples.front(), rt::kToneAmplitude);
    EXPECT_EQ(wav.samples.back(), 0);
    // Nothing took the time, so all of it was waited out.
    EXPECT_NEAR(cap.waited, c.ticks / 18.2, 1e-9);
  }
}

TEST(SquareWave, ClickIsOneHighPulse) {
  // 5.5 ms of 50 Hz is less than its first half cycle: one push of the
  // cone and back, which is what makes it a click.
  Capture cap;
  cap.speaker->tone(50, 0.1);
  const auto s = cap.wav().samples;
  std::size_t high = 0;
  while (high < s.size() && s[high] == rt::kToneAmplitude) ++high;
  EXPECT_GT(high, s.size() * 9 / 10);
  for (std::size_t i = high; i < s.size(); ++i) EXPECT_EQ(s[i], 0) << i;
}

TEST(SquareWave, BackToBackTonesStaySeparate) {
  // The erase runs one click per question with nothing between them; each
  // must still be heard, so each begins with a rise from rest.
  Capture cap;
  for (int i = 0; i < 3; ++i) cap.speaker->tone(50, 0.1);
  const auto s = cap.wav().samples;
  ASSERT_EQ(s.size(), 3 * 264u);
  int rises = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] > 0 && (i == 0 || s[i - 1] == 0)) ++rises;
  EXPECT_EQ(rises, 3);
}

TEST(SquareWave, TonesThatCannotSoundAreSilenceOfTheirLength) {
  const struct {
    const char* name;
    double hz;
  } cases[] = {{"no frequency", 0}, {"negative", -50}, {"above half the rate", 30000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = rt::square_wave(c.hz, 0.1, 48000);
    ASSERT_EQ(s.size(), 4800u);
    for (const auto v : s) ASSERT_EQ(v, 0);
  }
  EXPECT_TRUE(rt::square_wave(200, 0, 48000).empty());
  EXPECT_TRUE(rt::square_wave(200, -1, 48000).empty());
}

TEST(Beep, IsAToneOfItsOwnThenAPause) {
  Capture cap;
  cap.speaker->beep();
  const auto s = cap.wav().samples;
  ASSERT_EQ(s.size(), static_cast<std::size_t>(std::lround(rt::kBeepSeconds * 48000)));
  const auto sound_end = static_cast<std::size_t>(std::lround(rt::kBeepSoundSeconds * 48000));
  const auto crossings = zero_crossings(s, 0, sound_end);
  EXPECT_NEAR(frequency(crossings, 48000), rt::kBeepHz, 1);
  EXPECT_EQ(crossings.size(), 319u);  // 0.2 s of 800 Hz
  for (std::size_t i = sound_end; i < s.size(); ++i) ASSERT_EQ(s[i], 0) << i;
  EXPECT_NEAR(cap.waited, rt::kBeepSeconds, 1e-9);
}

TEST(WavCapture, FileIsWholeAfterEveryPlayAndKeepsTheOrder) {
  Capture cap;
  cap.speaker->tone(200, 0.2);
  EXPECT_EQ(cap.wav().samples.size(), 527u);
  cap.speaker->beep();
  cap.speaker->tone(50, 0.1);
  const auto s = cap.wav().samples;
  ASSERT_EQ(s.size(), 527u + 12000u + 264u);
  EXPECT_EQ(zero_crossings(s, 0, 527).size(), 4u);
  EXPECT_NEAR(frequency(zero_crossings(s, 527, 527 + 9600), 48000), 800, 1);
  EXPECT_EQ(zero_crossings(s, 527 + 12000).size(), 0u);
  EXPECT_EQ(s[527 + 12000], rt::kToneAmplitude);
}

}  // namespace
