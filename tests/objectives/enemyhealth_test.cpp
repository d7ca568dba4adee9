#include <gtest/gtest.h>

#include <string>

#include "objectives/Health.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/vehicles/car_controller.h"
#include "platform/world.h"
#include "state/GameManager.h"

using namespace platform;
using game::enemyhealth;
using game::GameManager;

namespace {

constexpr float kFrame = 0.02f;

// One level: the player's vehicle with its enemy health, every slot's fill and effect, and the
// enemy cars.
struct Level {
  explicit Level(int level) {
    GameManager::Instance(world).i_CurrentLevel = level;
    Object& vehicle = world.create("Model_Truck");
    car = &vehicle.add<CarController>();  // no body: its speed is what the test writes
    health = &vehicle.add<enemyhealth>();
    health->player = vehicle;
    for (int s = 0; s < 24; ++s) {
      Object& fill = world.create("Fill" + std::to_string(s));
      fill.add<Image>();
      health->barfilling.emplace_back(fill);
      Object& fire = world.create("Fire" + std::to_string(s));
      fire.set_active(false);
      health->fire.emplace_back(fire);
    }
    for (int c = 0; c < 23; ++c) {
      Object& enemy = world.create("Enemy" + std::to_string(c));
      enemy.add<RigidBody>();
      health->cars.emplace_back(enemy);
    }
    world.step(kFrame);
  }

  // The vehicle enters the trigger of the enemy tagged `tag` at `speed`, `times` times.
  void ram(const std::string& tag, float speed, int times = 1) {
    car->current_speed = speed;
    Object& zone = world.create(tag + "Zone");
    zone.set_tag(tag);
    auto& box = zone.add<BoxCollider>();
    box.set_is_trigger(true);
    for (int n = 0; n < times; ++n) health->on_trigger_enter(box);
  }

  float fill(int slot) const { return health->barfilling[slot]->get<Image>()->fill_amount(); }
  int enemies() { return GameManager::Instance(world).enemy; }
  Object& enemy_car(int index) const { return *health->cars[index]; }
  void run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) world.step(kFrame);
  }

  World world;
  CarController* car = nullptr;
  enemyhealth* health = nullptr;
};

}  // namespace

// The damage by level, enemy and speed (over 40 is fast), in the fill's 32-bit arithmetic.
TEST(EnemyHealth, DamageByLevelEnemyAndSpeed) {
  struct Case {
    int level;
    const char* tag;
    float speed;
    int hits;
    int slot;
    float left;
  };
  const Case cases[] = {
      {1, "enemy1", 45, 3, 0, 0.001f},  // three fast hits of 0.333 leave a sliver
      {4, "enemy1", 45, 3, 3, 0.01f},   // the first enemy of level 4 takes 0.33
      {4, "enemy2", 45, 3, 4, 0.001f},
      {5, "enemy3", 40, 3, 7, 0.25f},     // 40 is not fast: 0.25
      {10, "enemy2", 10, 2, 16, 0.334f},  // level 10: 0.333 at any speed
      {12, "enemy1", 45, 1, 19, 0.5f},
      {12, "enemy4", 45, 1, 22, 0.75f},   // the fourth enemy of level 12: fast 0.25
      {12, "enemy4", 10, 1, 22, 0.667f},  // and slow 0.333
      {2, "enemy3", 45, 2, 3, 1},         // no row for that tag on level 2: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " on level " + std::to_string(c.level));
    Level level(c.level);
    level.ram(c.tag, c.speed, c.hits);
    EXPECT_NEAR(level.fill(c.slot), c.left, 1e-4f);
    EXPECT_EQ(level.enemies(), 0);
  }
}

TEST(EnemyHealth, AnEmptiedEnemyIsFrozenCountedOnceAndTakenAway3sLater) {
  Level level(5);
  level.ram("enemy1", 10, 3);
  EXPECT_EQ(level.enemies(), 0);
  EXPECT_FALSE(level.health->ok);  // 0.25 left is not below the low mark of 0.25
  level.ram("enemy1", 10);
  EXPECT_EQ(level.fill(5), 0);  // four slow hits empty it exactly
  EXPECT_TRUE(level.health->ok);
  EXPECT_EQ(level.enemies(), 1);
  EXPECT_TRUE(level.health->check);
  EXPECT_TRUE(level.enemy_car(4).get<RigidBody>()->kinematic());
  level.ram("enemy1", 10);
  EXPECT_EQ(level.enemies(), 1);  // already counted
  level.run(2.9f);
  EXPECT_TRUE(level.enemy_car(4).active_self());
  level.run(0.2f);
  EXPECT_FALSE(level.enemy_car(4).active_self());
  EXPECT_TRUE(level.health->fire[5]->active_self());  // the low-health flag showed its effect
  EXPECT_FALSE(level.health->ok);
}

TEST(EnemyHealth, OnLevel1TheEnemyIsNeverCounted) {
  Level level(1);
  level.ram("enemy1", 10, 4);
  EXPECT_LE(level.fill(0), 0);
  EXPECT_EQ(level.enemies(), 0);
  EXPECT_TRUE(level.health->ok);
}
