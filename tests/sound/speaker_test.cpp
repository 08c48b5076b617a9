// The speaker's timing, its fallback when the device fails, the choice made
// by TREVANIC_SOUND, and the quiet handling of a missing sound card.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/sound.h"
#include "support/testutil.h"

namespace {

constexpr double kTick = 1 / 18.2;

// What a fake device saw and what the speaker did around it.
struct Log {
  std::size_t samples = 0;
  int plays = 0;
  int opens = 0;
  int bells = 0;
  double clock = 0;  // the speaker's clock, in seconds
  std::vector<double> waits;

  double waited() const {
    double sum = 0;
    for (const auto w : waits) sum += w;
    return sum;
  }
  std::function<void()> bell() {
    return [this] { ++bells; };
  }
  std::function<void(double)> wait() {
    return [this](double s) {
      waits.push_back(s);
      clock += s;
    };
  }
};

// A device that takes `busy` of each play's sound length to accept it (a
// real one blocks while its buffer is full) and fails from play number
// `fail_at` on.
class FakeSink final : public rt::SampleSink {
 public:
  FakeSink(Log& log, double busy = 0, int fail_at = 0) : log_(log), busy_(busy), fail_at_(fail_at) {}
  int rate() const override { return 8000; }
  bool play(std::span<const std::int16_t> samples) override {
    ++log_.plays;
    if (fail_at_ && log_.plays >= fail_at_) return false;
    log_.samples += samples.size();
    log_.clock += busy_ * static_cast<double>(samples.size()) / rate();
    return true;
  }

 private:
  Log& log_;
  double busy_;
  int fail_at_;
};

std::unique_ptr<rt::PcmSpeaker> pcm_speaker(Log& log, double busy = 0, int fail_at = 0) {
  return std::make_unique<rt::PcmSpeaker>(std::make_unique<FakeSink>(log, busy, fail_at),
                                          std::make_unique<rt::BellSpeaker>(log.bell(), log.wait()), log.wait(),
                                          [&log] { return log.clock; });
}

TEST(PcmSpeaker, ToneLastsItsLengthHoweverLongTheDeviceTakes) {
  // busy: the share of the tone's length spent handing it to the device.
  for (const double busy : {0.0, 0.5, 1.0}) {
    SCOPED_TRACE(busy);
    Log log;
    auto speaker = pcm_speaker(log, busy);
    speaker->tone(50, 6);
    EXPECT_NEAR(log.clock, 6 * kTick, 1e-4);
    EXPECT_NEAR(log.waited(), (1 - busy) * 6 * kTick, 1e-4);
    EXPECT_EQ(log.samples, 2637u);  // 6 ticks at 8000 a second
    speaker->beep();
    EXPECT_NEAR(log.clock, 6 * kTick + rt::kBeepSeconds, 1e-4);
    EXPECT_EQ(log.bells, 0);
  }
}

TEST(PcmSpeaker, DeviceThatFailsHandsOverToTheBellForTheRestOfTheRun) {
  Log log;
  auto speaker = pcm_speaker(log, 0, 2);
  speaker->tone(200, 0.2);
  EXPECT_EQ(log.bells, 0);
  EXPECT_TRUE(speaker->playing_samples());

  // The failing tone is not lost: the bell gives it, and it still lasts.
  speaker->tone(200, 0.2);
  EXPECT_FALSE(speaker->playing_samples());
  EXPECT_EQ(log.bells, 1);
  EXPECT_NEAR(log.clock, 2 * 0.2 * kTick, 1e-9);

  // From now on the device is left alone; the bell speaker's rules hold:
  // the low tone is silent but lasts, the beep rings.
  speaker->tone(50, 6);
  speaker->beep();
  EXPECT_EQ(log.plays, 2);
  EXPECT_EQ(log.bells, 2);
  EXPECT_NEAR(log.clock, 6.4 * kTick, 1e-9);
}

TEST(PcmSpeaker, FailingBeepRingsTheBell) {
  Log log;
  auto speaker = pcm_speaker(log, 0, 1);
  speaker->beep();
  EXPECT_EQ(log.bells, 1);
  EXPECT_FALSE(speaker->playing_samples());
}

TEST(PcmSpeaker, CaptureThatCannotBeWrittenFallsBack) {
  testutil::TempDir dir;
  Log log;
  rt::PcmSpeaker speaker(std::make_unique<rt::WavSink>(dir / "no-such-folder" / "sound.wav"),
                         std::make_unique<rt::BellSpeaker>(log.bell(), log.wait()), log.wait(),
                         [&log] { return log.clock; });
  speaker.tone(100, 0.2);
  EXPECT_FALSE(speaker.playing_samples());
  EXPECT_EQ(log.bells, 1);
  EXPECT_NEAR(log.waited(), 0.2 * kTick, 1e-9);
}

TEST(SoundSetting, ParsesTheFourWordsAndTakesAnythingElseAsAuto) {
  const struct {
    const char* text;
    rt::SoundSetting setting;
  } cases[] = {
      {"", rt::SoundSetting::Auto},     {"auto", rt::SoundSetting::Auto},  {"pcm", rt::SoundSetting::Pcm},
      {"bell", rt::SoundSetting::Bell}, {"off", rt::SoundSetting::Off},    {"OFF", rt::SoundSetting::Off},
      {"Bell", rt::SoundSetting::Bell}, {" pcm\n", rt::SoundSetting::Pcm}, {"loud", rt::SoundSetting::Auto},
      {"offf", rt::SoundSetting::Auto}, {"of", rt::SoundSetting::Auto},    {"bell off", rt::SoundSetting::Auto},
      {"0", rt::SoundSetting::Auto},
  };
  for (const auto& c : cases) EXPECT_EQ(rt::parse_sound_setting(c.text), c.setting) << '"' << c.text << '"';
}

enum class Heard { Samples, Bell, Nothing };

TEST(MakeSpeaker, ChoosesByTheSettingAndFallsBackQuietly) {
  const struct {
    const char* setting;
    bool device_opens;
    bool tries_device;
    Heard heard;
  } cases[] = {
      {"", true, true, Heard::Samples},        {"", false, true, Heard::Bell},
      {"auto", true, true, Heard::Samples},    {"auto", false, true, Heard::Bell},
      {"pcm", true, true, Heard::Samples},     {"pcm", false, true, Heard::Bell},
      {"bell", true, false, Heard::Bell},      {"bell", false, false, Heard::Bell},
      {"off", true, false, Heard::Nothing},    {"off", false, false, Heard::Nothing},
      {"speaker", true, true, Heard::Samples}, {"speaker", false, true, Heard::Bell},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("setting \"") + c.setting + (c.device_opens ? "\", device opens" : "\", no device"));
    Log log;
    auto speaker = rt::make_speaker(rt::parse_sound_setting(c.setting), log.bell(), log.wait(),
                                    [&]() -> std::unique_ptr<rt::SampleSink> {
                                      ++log.opens;
                                      if (!c.device_opens) return nullptr;
                                      return std::make_unique<FakeSink>(log);
                                    });
    ASSERT_TRUE(speaker);
    EXPECT_EQ(log.opens, c.tries_device ? 1 : 0);
    // Falling back costs no time and rings nothing.
    EXPECT_TRUE(log.waits.empty());
    EXPECT_EQ(log.bells, 0);

    speaker->tone(200, 0.2);
    speaker->beep();
    EXPECT_EQ(log.samples > 0, c.heard == Heard::Samples);
    EXPECT_EQ(log.bells, c.heard == Heard::Bell ? 2 : 0);
    // The refusal tone lasts its length whatever plays it (the real clock
    // runs here, so a device that takes time is allowed its share).
    EXPECT_LE(log.waited(), 0.2 * kTick + (c.heard == Heard::Samples ? rt::kBeepSeconds : 0) + 1e-9);
    EXPECT_GT(log.waited(), c.heard == Heard::Samples ? 0.0 : 0.2 * kTick - 1e-9);
  }
}

TEST(DeferredSpeaker, OpensTheDeviceAtTheFirstSoundOnlyAndFallsBackQuietly) {
  const struct {
    rt::SoundSetting setting;
    bool device_opens;
    bool tries_device;
    Heard heard;
  } cases[] = {
      {rt::SoundSetting::Auto, true, true, Heard::Samples}, {rt::SoundSetting::Auto, false, true, Heard::Bell},
      {rt::SoundSetting::Pcm, true, true, Heard::Samples},  {rt::SoundSetting::Pcm, false, true, Heard::Bell},
      {rt::SoundSetting::Bell, true, false, Heard::Bell},   {rt::SoundSetting::Off, true, false, Heard::Nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << static_cast<int>(c.setting)
                                    << (c.device_opens ? ", device opens" : ", no device"));
    Log log;
    auto speaker =
        rt::make_deferred_speaker(c.setting, log.bell(), log.wait(), [&]() -> std::unique_ptr<rt::SampleSink> {
          ++log.opens;
          if (!c.device_opens) return nullptr;
          return std::make_unique<FakeSink>(log);
        });
    ASSERT_TRUE(speaker);
    // A program that never sounds never touches the device.
    EXPECT_EQ(log.opens, 0);
    EXPECT_TRUE(log.waits.empty());
    EXPECT_EQ(log.bells, 0);

    speaker->tone(200, 0.2);
    EXPECT_EQ(log.opens, c.tries_device ? 1 : 0);
    // Later sounds use what the first one found, device or not.
    speaker->beep();
    speaker->tone(100, 0.2);
    EXPECT_EQ(log.opens, c.tries_device ? 1 : 0);
    EXPECT_EQ(log.samples > 0, c.heard == Heard::Samples);
    EXPECT_EQ(log.bells, c.heard == Heard::Bell ? 3 : 0);
    // A missing device costs no time of its own: the fallback waits out the
    // two tones and nothing else.
    if (c.heard != Heard::Samples) {
      EXPECT_NEAR(log.waited(), 0.4 * kTick, 1e-9);
    }
  }
}

// Runs f with standard error sent to a file, and returns what was written.
template <typename F>
std::string stderr_of(F&& f) {
  testutil::TempDir dir;
  const auto path = dir / "stderr";
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int saved = ::dup(2);
  ::dup2(file, 2);
  f();
  ::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);
  return testutil::read_file(path);
}

TEST(AlsaDevice, OpeningPrintsNothingWhetherOrNotThereIsACard) {
  // Without a card (as in CI) ALSA would list its failed look-ups on the
  // terminal; the speaker must fall back without a word.
  for (const char* device : {"default", "hw:99", "no-such-device"}) {
    SCOPED_TRACE(device);
    EXPECT_EQ(stderr_of([&] { rt::open_alsa_sink(device).reset(); }), "");
  }
  EXPECT_EQ(rt::open_alsa_sink("no-such-device"), nullptr);
  Log log;
  EXPECT_EQ(stderr_of([&] { EXPECT_TRUE(rt::make_speaker("auto", log.bell(), log.wait())); }), "");
}

TEST(AlsaDevice, FirstToneOfTheProgramsSpeakerPrintsNothing) {
  // The device is opened at the first tone, in the middle of a screen.
  Log log;
  EXPECT_EQ(stderr_of([&] { rt::make_speaker("auto", log.bell(), log.wait())->tone(200, 0.2); }), "");
}

TEST(AlsaDevice, SamplesReachTheDeviceUnchanged) {
  // ALSA's file device takes samples like a card, writes them to a file and
  // discards them, so the real playing code runs without a card.
  testutil::TempDir dir;
  const std::string device = "file:FILE=" + (dir / "played.raw").string() + ",FORMAT=raw";
  if (!rt::sound_card_support()) {
    EXPECT_EQ(rt::open_alsa_sink(device.c_str()), nullptr);
    GTEST_SKIP() << "built without ALSA";
  }
  Log log;
  {
    auto sink = rt::open_alsa_sink(device.c_str());
    ASSERT_TRUE(sink);
    EXPECT_EQ(sink->rate(), rt::kSampleRate);
    rt::PcmSpeaker speaker(std::move(sink), std::make_unique<rt::BellSpeaker>(log.bell(), log.wait()), log.wait());
    speaker.tone(200, 0.2);
    speaker.beep();
    speaker.tone(50, 0.1);
    EXPECT_TRUE(speaker.playing_samples());
  }
  EXPECT_EQ(log.bells, 0);

  std::vector<std::int16_t> expected;
  for (const auto& part : {rt::square_wave(200, 0.2 * kTick, rt::kSampleRate), rt::beep_wave(rt::kSampleRate),
                           rt::square_wave(50, 0.1 * kTick, rt::kSampleRate)})
    expected.insert(expected.end(), part.begin(), part.end());
  const std::string raw = testutil::read_file(dir / "played.raw");
  ASSERT_EQ(raw.size(), expected.size() * 2);
  std::vector<std::int16_t> played(expected.size());
  std::memcpy(played.data(), raw.data(), raw.size());
  EXPECT_EQ(played, expected);
}

}  // namespace
