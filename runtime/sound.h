// Tones through the sound card: square waves of the PC speaker's kind,
// played by ALSA, with the terminal bell or silence when there is no
// device, and a WAV capture of the same samples for tests.
//
// TREVANIC_SOUND chooses: auto (the default) and pcm use the sound card
// when a device opens and the terminal bell otherwise; bell always rings
// the bell; off is silent. Whatever plays, a tone lasts its length.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "speaker.h"

namespace rt {

enum class SoundSetting { Auto, Pcm, Bell, Off };

// The value of TREVANIC_SOUND: "auto", "pcm", "bell" or "off", in any case,
// blanks around it ignored. Empty or anything else means auto, so that a
// mistyped setting still gives sound rather than an error.
SoundSetting parse_sound_setting(std::string_view text);

inline constexpr int kSampleRate = 48000;
// Peak of the square wave: about a quarter of full scale. A square wave is
// loud for its level; this stays clear of clipping in any mixer.
inline constexpr std::int16_t kToneAmplitude = 8000;
// Each tone ends with this much rest, as the speaker was switched off after
// each one: back-to-back tones (the erase clicks) stay separate sounds. A
// quarter of a millisecond: enough for the edge to be heard, too short to
// cost a short tone a half cycle.
inline constexpr double kToneRestSeconds = 0.00025;
// The standard beep: 800 Hz, then a short pause, so that two beeps in a
// row are heard as two.
inline constexpr double kBeepHz = 800;
inline constexpr double kBeepSoundSeconds = 0.2;
inline constexpr double kBeepSeconds = 0.25;

// The samples of a square wave of hz lasting seconds at rate samples a
// second, starting on the high half of its first cycle and ending in rest.
// A frequency of 0 or less, or too high to be carried at this rate, gives
// silence of the same length.
std::vector<std::int16_t> square_wave(double hz, double seconds, int rate);
// The samples of the standard beep, kBeepSeconds long.
std::vector<std::int16_t> beep_wave(int rate);

// Where synthesized samples go: mono, 16-bit.
class SampleSink {
 public:
  virtual ~SampleSink() = default;
  virtual int rate() const = 0;
  // Queues the samples for playing; may block while earlier ones play.
  // False when the output failed for good.
  virtual bool play(std::span<const std::int16_t> samples) = 0;
};

// True when this build plays through ALSA; false when it was built without
// the library and only the bell and silence are there.
bool sound_card_support();

// Opens an ALSA playback device once, for the rest of the program, with a
// short buffer so that tones start at once. Empty when there is no such
// device or no ALSA; ALSA's own diagnostics never reach the terminal.
std::unique_ptr<SampleSink> open_alsa_sink(const char* device = "default");

// Writes every sample it is given to a WAV file (mono, 16-bit PCM). The
// file is valid after each play, so a test can read it at any point.
class WavSink final : public SampleSink {
 public:
  WavSink(std::filesystem::path path, int rate = kSampleRate);
  int rate() const override { return rate_; }
  bool play(std::span<const std::int16_t> samples) override;
  // All samples written so far.
  std::uint32_t samples_written() const { return data_bytes_ / 2; }

 private:
  bool write_header();

  std::filesystem::path path_;
  int rate_;
  std::fstream out_;
  std::uint32_t data_bytes_ = 0;
};

// Plays tones and beeps into a sink. Each call returns once its length has
// passed: the rest of the time that writing the samples did not take is
// waited out. When the sink fails, the fallback takes over for the rest of
// the run, without a word on the screen.
class PcmSpeaker final : public Speaker {
 public:
  // wait(seconds) lets time pass; clock() gives monotonic seconds (empty:
  // the steady clock).
  PcmSpeaker(std::unique_ptr<SampleSink> sink, std::unique_ptr<Speaker> fallback, std::function<void(double)> wait,
             std::function<double()> clock = {});
  void tone(double hz, double ticks) override;
  void beep() override;
  // False once the sink has failed and the fallback plays.
  bool playing_samples() const { return static_cast<bool>(sink_); }

 private:
  // Plays samples meant to last seconds; false when the sink failed, with
  // the seconds still to go in left.
  bool play(const std::vector<std::int16_t>& samples, double seconds, double& left);
  double now() const;

  std::unique_ptr<SampleSink> sink_;
  std::unique_ptr<Speaker> fallback_;
  std::function<void(double)> wait_;
  std::function<double()> clock_;
};

// A speaker made at its first tone or beep, and kept for the rest of the
// run. Most program runs sound nothing, and each start would otherwise pay
// for opening the device (with no sound card, ALSA reads its configuration
// and probes every device node: milliseconds of every hop between programs).
class DeferredSpeaker final : public Speaker {
 public:
  // make gives the speaker (never empty); it is called once, at most.
  using Maker = std::function<std::unique_ptr<Speaker>()>;
  explicit DeferredSpeaker(Maker make) : make_(std::move(make)) {}
  void tone(double hz, double ticks) override { speaker().tone(hz, ticks); }
  void beep() override { speaker().beep(); }

 private:
  Speaker& speaker();

  Maker make_;
  std::unique_ptr<Speaker> speaker_;
};

using SinkOpener = std::function<std::unique_ptr<SampleSink>()>;

// The speaker for a setting: auto and pcm try open_sink and play through
// it, else ring the bell; bell rings the bell; off is silent. bell rings
// the terminal bell; wait(seconds) lets time pass.
std::unique_ptr<Speaker> make_speaker(SoundSetting setting, std::function<void()> bell,
                                      std::function<void(double)> wait, const SinkOpener& open_sink);

// The same speaker, with the device opened at the first tone or beep
// instead of now; a device that does not open then is not tried again.
std::unique_ptr<Speaker> make_deferred_speaker(SoundSetting setting, std::function<void()> bell,
                                               std::function<void(double)> wait, SinkOpener open_sink);

// The speaker of a program run in the terminal: setting is the value of
// TREVANIC_SOUND (empty when unset); the device is ALSA's default, opened
// at the first tone.
std::unique_ptr<Speaker> make_speaker(std::string_view setting, std::function<void()> bell,
                                      std::function<void(double)> wait);

}  // namespace rt
