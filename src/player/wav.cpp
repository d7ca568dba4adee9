#include "player/wav.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace player {

namespace {

void put(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::int16_t pcm16(float sample) {
  return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767));
}

WavWriter::WavWriter(const std::filesystem::path& file, int sample_rate)
    : out_(file, std::ios::binary | std::ios::trunc), sample_rate_(sample_rate) {
  if (out_) header();
}

// RIFF, a "fmt " chunk for PCM, then the "data" chunk; the two sizes are rewritten at the end.
void WavWriter::header() {
  constexpr int kChannels = 2, kBytes = 2;
  out_.write("RIFF", 4);
  put(out_, 36 + data_bytes_, 4);
  out_.write("WAVEfmt ", 8);
  put(out_, 16, 4);
  put(out_, 1, 2);  // PCM
  put(out_, kChannels, 2);
  put(out_, static_cast<std::uint32_t>(sample_rate_), 4);
  put(out_, static_cast<std::uint32_t>(sample_rate_ * kChannels * kBytes), 4);
  put(out_, kChannels * kBytes, 2);
  put(out_, 8 * kBytes, 2);
  out_.write("data", 4);
  put(out_, data_bytes_, 4);
}

void WavWriter::write(std::span<const float> stereo) {
  if (!out_ || finished_) return;
  std::vector<char> bytes(stereo.size() * 2);
  for (std::size_t i = 0; i < stereo.size(); ++i) {
    const std::int16_t v = pcm16(stereo[i]);
    bytes[2 * i] = static_cast<char>(static_cast<std::uint16_t>(v) & 0xff);
    bytes[2 * i + 1] = static_cast<char>(static_cast<std::uint16_t>(v) >> 8);
  }
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  data_bytes_ += static_cast<std::uint32_t>(bytes.size());
}

void WavWriter::finish() {
  if (!out_ || finished_) return;
  finished_ = true;
  out_.seekp(0);
  header();
  out_.flush();
}

}  // namespace player
