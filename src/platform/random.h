#pragma once
// The one seeded generator every random draw goes through; draws are uniform over closed ranges.

#include <cstdint>
#include <random>

namespace platform {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : engine_(seed) {}
  void seed(std::uint64_t s) { engine_.seed(s); }
  // Uniform integer in [lo, hi].
  int range(int lo, int hi);
  // Uniform float in [lo, hi].
  float range(float lo, float hi);

 private:
  std::mt19937_64 engine_;
};

}  // namespace platform
