// The sound card through ALSA. Built without ALSA, there is no device and
// the speaker falls back to the bell.
#include "sound.h"

#if TREVANIC_HAVE_ALSA

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace rt {
namespace {

// The whole buffer: a tone starts within this time of being asked for, and
// the program keeps its timing to within it.
constexpr unsigned kLatencyMicroseconds = 40000;

// ALSA reports a missing card, an unknown device or a stopped sound server
// on standard error, which would land in the middle of the screen. The
// program falls back to the bell instead, so these are of no use to anyone.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

class AlsaSink final : public SampleSink {
 public:
  explicit AlsaSink(snd_pcm_t* pcm) : pcm_(pcm) {}
  ~AlsaSink() override {
    // Lets the last tone finish rather than cutting it off; a device that
    // does not drain is not waited for longer than its buffer.
    snd_pcm_sframes_t queued = 0;
    if (snd_pcm_delay(pcm_, &queued) == 0 && queued > 0) {
      const double seconds = std::min(static_cast<double>(queued) / kSampleRate, kLatencyMicroseconds / 1e6);
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    snd_pcm_close(pcm_);
  }
  AlsaSink(const AlsaSink&) = delete;
  AlsaSink& operator=(const AlsaSink&) = delete;

  int rate() const override { return kSampleRate; }

  bool play(std::span<const std::int16_t> samples) override {
    const std::int16_t* next = samples.data();
    auto left = static_cast<snd_pcm_uframes_t>(samples.size());
    // Between tones the buffer runs empty and the stream stops (an
    // underrun); the first write after it reports that and is repeated
    // after recovering. Only a run of failures with no progress gives up.
    int failures = 0;
    while (left > 0) {
      const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, next, left);
      if (written < 0) {
        if (++failures > 4 || snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0) return false;
        continue;
      }
      failures = 0;
      next += written;
      left -= static_cast<snd_pcm_uframes_t>(written);
    }
    return true;
  }

 private:
  snd_pcm_t* pcm_;
};

}  // namespace

bool sound_card_support() { return true; }

std::unique_ptr<SampleSink> open_alsa_sink(const char* device) {
  snd_lib_error_set_handler(quiet_alsa);
  snd_pcm_t* pcm = nullptr;
  // Opened without waiting, so that a device held by another program is a
  // quick failure (and the bell) rather than a hang at start-up.
  if (snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
  const bool ready =
      snd_pcm_nonblock(pcm, 0) == 0 && snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                                          kSampleRate, 1, kLatencyMicroseconds) == 0;
  if (!ready) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  // Start playing with the first sample written: a click is shorter than
  // the buffer and would otherwise wait for the next tone to fill it.
  snd_pcm_sw_params_t* sw = nullptr;
  if (snd_pcm_sw_params_malloc(&sw) == 0) {
    if (snd_pcm_sw_params_current(pcm, sw) == 0 && snd_pcm_sw_params_set_start_threshold(pcm, sw, 1) == 0)
      snd_pcm_sw_params(pcm, sw);
    snd_pcm_sw_params_free(sw);
  }
  return std::make_unique<AlsaSink>(pcm);
}

}  // namespace rt

#else

namespace rt {

bool sound_card_support() { return false; }

std::unique_ptr<SampleSink> open_alsa_sink(const char*) { return nullptr; }

}  // namespace rt

#endif
