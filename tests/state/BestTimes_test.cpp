// The ghost's path as it is kept in saved progress: read back as written, refused when damaged,
// and played between its samples.

#include "state/BestTimes.h"

#include <gtest/gtest.h>

#include <string>

using game::GhostPath;
using platform::Quat;
using platform::Vec3;

namespace {

GhostPath two_samples() {
  GhostPath path;
  path.add({Vec3{1.2345f, -4.5f, 300.0f}, Quat::euler(0, 90, 0)});
  path.add({Vec3{3.2345f, -4.5f, 310.0f}, Quat::euler(0, 180, 0)});
  return path;
}

TEST(GhostPath, ReadsBackWhatItWroteToTheMillimetre) {
  const auto back = GhostPath::decode(two_samples().encode());
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  const GhostPath::Pose last = back->at(10);
  EXPECT_NEAR(last.position.x, 3.2345f, 0.001f);
  EXPECT_NEAR(last.position.z, 310.0f, 0.001f);
  EXPECT_NEAR(last.rotation.euler_angles().y, 180.0f, 0.1f);
}

TEST(GhostPath, PlaysBetweenItsSamplesAndHoldsTheLastOne) {
  const GhostPath path = two_samples();
  EXPECT_FLOAT_EQ(path.duration(), GhostPath::kStep);
  const GhostPath::Pose half = path.at(GhostPath::kStep / 2);
  EXPECT_NEAR(half.position.x, 2.2345f, 1e-4f);
  EXPECT_NEAR(half.rotation.euler_angles().y, 135.0f, 0.1f);
  EXPECT_NEAR(path.at(-1).position.x, 1.2345f, 1e-4f);  // before the start: the first pose
  EXPECT_NEAR(path.at(60).position.x, 3.2345f, 1e-4f);
}

TEST(GhostPath, DamagedTextIsNoPath) {
  const std::string good = two_samples().encode();
  const std::string cases[] = {
      "",
      "G1",                                      // no samples
      "G2" + good.substr(2),                     // another version
      good.substr(0, good.size() - 4),           // a sample cut short
      good.substr(0, good.size() - 1),           // not whole base64
      "G1" + std::string(good.size() - 2, '!'),  // not base64
      "G1" + std::string(36, 'A') + "AAAA",      // 30 zero bytes: not whole samples
      "G1" + std::string(80, 'A'),               // three whole samples with no rotation
  };
  for (const std::string& text : cases) EXPECT_FALSE(GhostPath::decode(text)) << text;
}

}  // namespace
