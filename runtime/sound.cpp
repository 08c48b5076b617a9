#include "sound.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

namespace rt {

SoundSetting parse_sound_setting(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  std::string word(text);
  std::transform(word.begin(), word.end(), word.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  if (word == "pcm") return SoundSetting::Pcm;
  if (word == "bell") return SoundSetting::Bell;
  if (word == "off") return SoundSetting::Off;
  return SoundSetting::Auto;
}

std::vector<std::int16_t> square_wave(double hz, double seconds, int rate) {
  if (!(seconds > 0) || rate <= 0) return {};
  const auto count = static_cast<std::size_t>(std::lround(seconds * rate));
  std::vector<std::int16_t> samples(count, 0);
  // A frequency of 0 or less has no cycle, and one above half the rate
  // cannot be carried: the tone is a pause of its length.
  if (!(hz > 0) || hz * 2 > rate) return samples;
  const auto rest = std::min(static_cast<std::size_t>(std::lround(kToneRestSeconds * rate)), count / 2);
  for (std::size_t i = 0; i + rest < count; ++i) {
    // The phase from the sample number, not a running sum, so that long
    // tones do not drift off their frequency.
    const double phase = std::fmod(static_cast<double>(i) * hz / rate, 1.0);
    samples[i] = phase < 0.5 ? kToneAmplitude : static_cast<std::int16_t>(-kToneAmplitude);
  }
  return samples;
}

std::vector<std::int16_t> beep_wave(int rate) {
  auto samples = square_wave(kBeepHz, kBeepSoundSeconds, rate);
  samples.resize(static_cast<std::size_t>(std::lround(kBeepSeconds * rate)), 0);
  return samples;
}

PcmSpeaker::PcmSpeaker(std::unique_ptr<SampleSink> sink, std::unique_ptr<Speaker> fallback,
                       std::function<void(double)> wait, std::function<double()> clock)
    : sink_(std::move(sink)), fallback_(std::move(fallback)), wait_(std::move(wait)), clock_(std::move(clock)) {}

double PcmSpeaker::now() const {
  if (clock_) return clock_();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool PcmSpeaker::play(const std::vector<std::int16_t>& samples, double seconds, double& left) {
  const double start = now();
  const bool ok = sink_->play(samples);
  left = std::max(0.0, seconds - (now() - start));
  if (!ok) {
    // The device is gone (unplugged, server stopped): the bell from here on.
    sink_.reset();
    return false;
  }
  // The device plays what is queued while the caller waits out the rest.
  if (left > 0) wait_(left);
  return true;
}

void PcmSpeaker::tone(double hz, double ticks) {
  if (!sink_) return fallback_->tone(hz, ticks);
  const double seconds = std::max(0.0, ticks) * kTick;
  double left = 0;
  if (!play(square_wave(hz, seconds, sink_->rate()), seconds, left)) fallback_->tone(hz, left / kTick);
}

void PcmSpeaker::beep() {
  if (!sink_) return fallback_->beep();
  double left = 0;
  if (!play(beep_wave(sink_->rate()), kBeepSeconds, left)) fallback_->beep();
}

std::unique_ptr<Speaker> make_speaker(SoundSetting setting, std::function<void()> bell,
                                      std::function<void(double)> wait, const SinkOpener& open_sink) {
  switch (setting) {
    case SoundSetting::Off:
      return std::make_unique<SilentSpeaker>(std::move(wait));
    case SoundSetting::Bell:
      return std::make_unique<BellSpeaker>(std::move(bell), std::move(wait));
    case SoundSetting::Auto:
    case SoundSetting::Pcm:
      break;
  }
  auto fallback = std::make_unique<BellSpeaker>(std::move(bell), wait);
  auto sink = open_sink ? open_sink() : nullptr;
  if (!sink) return fallback;
  return std::make_unique<PcmSpeaker>(std::move(sink), std::move(fallback), std::move(wait));
}

Speaker& DeferredSpeaker::speaker() {
  if (!speaker_) {
    speaker_ = make_();
    make_ = nullptr;  // what it holds (the bell, the clock) now lives in the speaker
  }
  return *speaker_;
}

std::unique_ptr<Speaker> make_deferred_speaker(SoundSetting setting, std::function<void()> bell,
                                               std::function<void(double)> wait, SinkOpener open_sink) {
  // The bell and silence cost nothing to set up.
  if (setting == SoundSetting::Off || setting == SoundSetting::Bell)
    return make_speaker(setting, std::move(bell), std::move(wait), open_sink);
  return std::make_unique<DeferredSpeaker>(
      [setting, bell = std::move(bell), wait = std::move(wait), open_sink = std::move(open_sink)]() mutable {
        return make_speaker(setting, std::move(bell), std::move(wait), open_sink);
      });
}

std::unique_ptr<Speaker> make_speaker(std::string_view setting, std::function<void()> bell,
                                      std::function<void(double)> wait) {
  return make_deferred_speaker(parse_sound_setting(setting), std::move(bell), std::move(wait),
                               [] { return open_alsa_sink(); });
}

}  // namespace rt
