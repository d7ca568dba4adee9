/*
 * Reads and writes WAV files, with `get` and `put` handling the format's little-endian numbers.
 * `read_wav` loads the whole file, walks its chunks for the format and the samples, averages the
 * channels and then resamples when the rates differ. `WavWriter` puts a header with zero sizes
 * first, appends samples while counting their bytes, and has `finish` write the header again over
 * the first with the true sizes.
 */
#include "player/wav.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <vector>

namespace player {

namespace {

// Lowest byte first, whatever the machine's own order: 36 in 4 bytes comes out as 24 00 00 00 in
// hexadecimal.
void put(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A sound longer than this is no game sound: the file is refused rather than read.
constexpr std::uintmax_t kMostBytes = 32u << 20;

// The caller makes sure that `at + bytes` lies within `b`. The step through `uint8_t` keeps a byte
// of 0x80 or more from spreading its sign over the higher bits.
std::uint32_t get(const std::vector<char>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]))
         << (8 * i);
  return v;
}

}  // namespace

// Clamped first, so a mix that is too loud flattens instead of wrapping round to the other sign:
// 1.5 gives 32767, 0.5 gives 16384, -1 gives -32767.
std::int16_t pcm16(float sample) {
  return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767));
}

std::optional<std::vector<float>> read_wav(const std::filesystem::path& file, int sample_rate,
                                           std::string& error) {
  std::error_code ec;
  // If the size cannot be read, `file_size` returns the largest number there is, so such a file is
  // refused here as well.
  if (!std::filesystem::is_regular_file(file, ec) ||
      std::filesystem::file_size(file, ec) > kMostBytes) {
    error = "not a regular file of at most 32 MB";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> b{std::istreambuf_iterator<char>(in), {}};
  if (b.size() < 12 || std::string_view(b.data(), 4) != "RIFF" ||
      std::string_view(b.data() + 8, 4) != "WAVE") {
    error = "not a WAV file";
    return std::nullopt;
  }
  std::uint32_t channels = 0, rate = 0, bits = 0, format = 0;
  std::size_t data = 0, data_size = 0;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::string_view id(b.data() + at, 4);
    const std::size_t size = get(b, at + 4, 4), body = at + 8;
    // `body` is at most `b.size()` by the loop's condition, so the subtraction cannot wrap. A
    // chunk that claims more bytes than are left ends the walk, and its contents are not used.
    if (size > b.size() - body) break;
    if (id == "fmt " && size >= 16) {
      format = get(b, body, 2);
      channels = get(b, body + 2, 2);
      rate = get(b, body + 4, 4);
      bits = get(b, body + 14, 2);
    } else if (id == "data") {
      data = body;
      data_size = size;
    }
    // Chunks start at even offsets: one of 5 bytes is followed by a padding byte that its size
    // does not count.
    at = body + size + (size & 1);
  }
  // A `data` of 0 means that no such chunk was found, since a real one begins at byte 20 or later.
  if (format != 1 || bits != 16 || (channels != 1 && channels != 2) || rate < 8000 ||
      rate > 192000 || data == 0) {
    error = "not 16-bit PCM, mono or stereo, at 8 to 192 kHz";
    return std::nullopt;
  }
  const std::size_t frames = data_size / (2 * channels);
  if (frames < 2) {
    error = "holds no sound";
    return std::nullopt;
  }
  std::vector<float> mono(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    float sum = 0;
    for (std::uint32_t c = 0; c < channels; ++c)
      sum +=
          static_cast<float>(static_cast<std::int16_t>(get(b, data + 2 * (i * channels + c), 2)));
    // Dividing by 32768 maps the lowest sample, -32768, to exactly -1; dividing by the channels as
    // well makes the sum an average.
    mono[i] = sum / (32768.0f * static_cast<float>(channels));
  }
  if (static_cast<int>(rate) == sample_rate) return mono;
  // Another rate: read at the mixer's by straight lines between the file's samples.
  const double step = static_cast<double>(rate) / sample_rate;
  // From 22050 to 44100 Hz the step is 0.5, so 100 frames become 200 samples.
  std::vector<float> out(static_cast<std::size_t>(static_cast<double>(frames) / step));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double at = static_cast<double>(i) * step;
    const auto k = static_cast<std::size_t>(at);
    // Past the last sample there is nothing to draw a line to, so that sample is held.
    const float next = k + 1 < frames ? mono[k + 1] : mono[k];
    out[i] = mono[k] + (next - mono[k]) * static_cast<float>(at - static_cast<double>(k));
  }
  return out;
}

WavWriter::WavWriter(const std::filesystem::path& file, int sample_rate)
    : out_(file, std::ios::binary | std::ios::trunc), sample_rate_(sample_rate) {
  if (out_) header();
}

// RIFF, a "fmt " chunk for PCM, then the "data" chunk; the two sizes are rewritten at the end.
void WavWriter::header() {
  constexpr int kChannels = 2, kBytes = 2;
  out_.write("RIFF", 4);
  // 36 is the 44 bytes of the header without the first 8, which this size leaves out.
  put(out_, 36 + data_bytes_, 4);
  out_.write("WAVEfmt ", 8);
  put(out_, 16, 4);
  put(out_, 1, 2);  // PCM
  put(out_, kChannels, 2);
  put(out_, static_cast<std::uint32_t>(sample_rate_), 4);
  // Bytes a second, then bytes a frame: at 48000 Hz these are 192000 and 4.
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
    // Low byte first, taken from the unsigned value: -2 is 0xfffe and is stored as fe ff.
    bytes[2 * i] = static_cast<char>(static_cast<std::uint16_t>(v) & 0xff);
    bytes[2 * i + 1] = static_cast<char>(static_cast<std::uint16_t>(v) >> 8);
  }
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  data_bytes_ += static_cast<std::uint32_t>(bytes.size());
}

void WavWriter::finish() {
  if (!out_ || finished_) return;
  // Set so that a later `write` does nothing, as the file's position is then just behind the
  // header and new samples would land on the first ones. The destructor's second call ends at the
  // check above for the same reason.
  finished_ = true;
  out_.seekp(0);
  // The header is 44 bytes long every time, so it covers the first one and leaves the samples as
  // they are.
  header();
  out_.flush();
}

}  // namespace player
