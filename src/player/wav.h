#pragma once
// WAV files: the mixed sound written as 16-bit PCM, stereo, at the mixer's rate; a designer's
// sound read (16-bit PCM, mono or stereo, any common rate) as mono at the mixer's rate.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace player {

// A sample in -1..1 as 16-bit PCM.
std::int16_t pcm16(float sample);

// The samples of a 16-bit PCM WAV file as mono (channels averaged) at `sample_rate`; nothing,
// with `error` set, when it is not such a file.
std::optional<std::vector<float>> read_wav(const std::filesystem::path& file, int sample_rate,
                                           std::string& error);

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
