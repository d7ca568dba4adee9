#include "platform/random.h"

#include <utility>

namespace platform {

int Random::range(int lo, int hi) {
  if (lo > hi) std::swap(lo, hi);
  // Drawn by hand so the sequence is the same with every standard library.
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
  return static_cast<int>(lo + static_cast<std::int64_t>(engine_() % span));
}

float Random::range(float lo, float hi) {
  if (lo > hi) std::swap(lo, hi);
  // 24 random bits over [0, 2^24] inclusive give a closed range.
  const double u = static_cast<double>(engine_() % ((1ull << 24) + 1)) / double(1ull << 24);
  return static_cast<float>(lo + (hi - lo) * u);
}

}  // namespace platform
