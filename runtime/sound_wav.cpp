// Capture of the synthesized samples in a WAV file, so that tests can check
// what would have been played without a sound card.
#include <array>
#include <cstring>

#include "sound.h"

namespace rt {
namespace {

constexpr std::uint32_t kHeaderBytes = 44;

void put16(char* at, std::uint16_t v) {
  at[0] = static_cast<char>(v & 0xff);
  at[1] = static_cast<char>(v >> 8);
}

void put32(char* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

}  // namespace

WavSink::WavSink(std::filesystem::path path, int rate) : path_(std::move(path)), rate_(rate) {
  out_.open(path_, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  if (out_) write_header();
}

bool WavSink::write_header() {
  std::array<char, kHeaderBytes> h{};
  const auto rate = static_cast<std::uint32_t>(rate_);
  std::memcpy(&h[0], "RIFF", 4);
  put32(&h[4], 36 + data_bytes_);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  put32(&h[16], 16);        // size of the format chunk
  put16(&h[20], 1);         // integer PCM
  put16(&h[22], 1);         // mono
  put32(&h[24], rate);      // samples a second
  put32(&h[28], rate * 2);  // bytes a second
  put16(&h[32], 2);         // bytes a sample
  put16(&h[34], 16);        // bits a sample
  std::memcpy(&h[36], "data", 4);
  put32(&h[40], data_bytes_);
  out_.seekp(0);
  out_.write(h.data(), h.size());
  return static_cast<bool>(out_);
}

bool WavSink::play(std::span<const std::int16_t> samples) {
  if (!out_) return false;
  std::vector<char> bytes(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) put16(&bytes[2 * i], static_cast<std::uint16_t>(samples[i]));
  out_.seekp(kHeaderBytes + data_bytes_);
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  data_bytes_ += static_cast<std::uint32_t>(bytes.size());
  // The sizes in the header follow the data, so the file is whole now.
  if (!write_header()) return false;
  out_.flush();
  return static_cast<bool>(out_);
}

}  // namespace rt
