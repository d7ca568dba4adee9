#pragma once
// WAV files of the mixed sound: 16-bit PCM, stereo, at the mixer's rate.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

namespace player {

// A sample in -1..1 as 16-bit PCM.
std::int16_t pcm16(float sample);

class WavWriter {
 public:
  // Opens the file and writes a header that `finish` completes.
  WavWriter(const std::filesystem::path& file, int sample_rate);
  ~WavWriter() { finish(); }
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool ok() const { return static_cast<bool>(out_); }
  // Appends interleaved left, right samples in -1..1.
  void write(std::span<const float> stereo);
  // Writes the sizes into the header; the file is then whole.
  void finish();

 private:
  void header();
  std::ofstream out_;
  int sample_rate_;
  std::uint32_t data_bytes_ = 0;
  bool finished_ = false;
};

}  // namespace player
