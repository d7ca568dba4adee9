// The spline path mover: speed along the curve, through its control points, pause and the ends.

#include <gtest/gtest.h>

#include "platform/vehicle.h"
#include "platform/world.h"

using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Route {
  World world;
  SplineMover* mover = nullptr;
  explicit Route(bool loop) {
    Object& boat = world.create("boat");
    mover = &boat.add<SplineMover>();
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{20, 0, 0}, Vec3{20, 0, 20}, Vec3{0, 0, 20}}) {
      Object& stop = world.create("Stop");
      stop.transform().set_position(p);
      mover->points.emplace_back(stop);
    }
    mover->loop = loop;
    mover->speed = 4;
    world.step(kFrame);  // starts
  }
  void run(float s) {
    for (int i = 0; i < static_cast<int>(std::lround(s / kFrame)); ++i) world.step(kFrame);
  }
  Vec3 at() const { return mover->object().transform().position(); }
};

}  // namespace

TEST(SplineMover, MovesAtItsSpeedThroughEveryControlPoint) {
  Route r(false);
  const float from = r.mover->distance;
  r.run(2);
  EXPECT_NEAR(r.mover->distance - from, 8, 0.01f);
  // The curve passes through the control points: the nearest approach to each is ~0.
  float nearest[4] = {1e9f, 1e9f, 1e9f, 1e9f};
  const Vec3 stops[4] = {{0, 0, 0}, {20, 0, 0}, {20, 0, 20}, {0, 0, 20}};
  Route fresh(false);
  while (!fresh.mover->finished) {
    for (int i = 0; i < 4; ++i) nearest[i] = std::min(nearest[i], distance(fresh.at(), stops[i]));
    fresh.world.step(kFrame);
  }
  for (float d : nearest) EXPECT_LT(d, 0.1f);
  EXPECT_EQ(fresh.at(), fresh.mover->position_at(fresh.mover->length));
  EXPECT_NEAR(distance(fresh.at(), stops[3]), 0, 1e-3f);
  EXPECT_EQ(fresh.mover->segment, 3);
  // Facing along the route: on the last leg it heads for -X.
  EXPECT_LT(fresh.mover->object().transform().forward().x, -0.9f);
}

TEST(SplineMover, PauseHoldsItForItsDurationThenItGoesOn) {
  Route r(true);
  r.run(1);
  r.mover->pause(2);
  const Vec3 held = r.at();
  r.run(1.9f);
  EXPECT_EQ(r.at(), held);
  r.run(0.5f);
  EXPECT_GT(distance(r.at(), held), 1);
  // Looping, it comes round past the start again.
  r.run(r.mover->length / 4);
  EXPECT_FALSE(r.mover->finished);
  EXPECT_LT(r.mover->distance, r.mover->length);
}

namespace {
// Notes which control points the mover reports reaching.
class Arrivals : public Behaviour {
 public:
  std::vector<int> reached;
  bool halt_at_second = false;
  void at1() { reached.push_back(1); }
  void at2() {
    reached.push_back(2);
    if (halt_at_second) object().get<SplineMover>()->pause(0);
  }
  void at3() { reached.push_back(3); }
  static void reflect(TypeBuilder<Arrivals>& t) { t.RL_OP(at1).RL_OP(at2).RL_OP(at3); }
};
RUSHLINE_REGISTER(Arrivals)
}  // namespace

TEST(SplineMover, TellsEachControlPointReachedOnceAndInOrder) {
  for (bool fast : {false, true}) {
    Route r(false);
    auto& seen = r.mover->object().add<Arrivals>();
    r.mover->arrivals = {"", "at1", "at2", "at3"};
    // Fast enough to pass several points within one frame.
    r.mover->speed = fast ? 3000 : 4;
    r.run(30);
    EXPECT_TRUE(r.mover->finished);
    EXPECT_EQ(seen.reached, (std::vector<int>{1, 2, 3})) << fast;
  }
}

TEST(SplineMover, AnArrivalThatHoldsTheMoverHoldsItOnItsPoint) {
  Route r(true);
  auto& seen = r.mover->object().add<Arrivals>();
  seen.halt_at_second = true;
  r.mover->arrivals = {"", "at1", "at2", "at3"};
  r.run(30);
  EXPECT_EQ(seen.reached, (std::vector<int>{1, 2}));
  EXPECT_NEAR(distance(r.at(), {20, 0, 20}), 0, 1e-3f);
  EXPECT_EQ(r.mover->segment, 2);
  r.mover->resume();
  r.run(10);
  EXPECT_EQ(seen.reached, (std::vector<int>{1, 2, 3}));
}
