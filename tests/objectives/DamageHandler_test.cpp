#include <gtest/gtest.h>

#include "objectives/Health.h"
#include "platform/reflection.h"
#include "platform/world.h"

using namespace platform;
using game::DamageHandler;

namespace {

DamageHandler& handler(World& world, const char* name) {
  auto& h = world.create(name).add<DamageHandler>();
  h.max_health = h.health = 100;
  return h;
}

float healt_by_name(const DamageHandler& h) {
  const FieldInfo* f = Registry::instance().find("DamageHandler")->field("healt");
  return *f->get(h).as<float>();
}

}  // namespace

// "healt" is the last health any handler computed: every handler of the run reads it, and a
// second run (a second world) starts with its own.
TEST(DamageHandler, HealtIsSharedByTheHandlersOfOneRunOnly) {
  World run, other_run;
  DamageHandler& hit = handler(run, "Model_Trucks_Flatbed");
  DamageHandler& beside = handler(run, "Ship");
  DamageHandler& elsewhere = handler(other_run, "Ship");
  run.step(0.02f);
  other_run.step(0.02f);

  hit.receive_damage(30);
  EXPECT_FLOAT_EQ(beside.get_healt(), 70);
  EXPECT_FLOAT_EQ(healt_by_name(beside), 70);
  EXPECT_FLOAT_EQ(elsewhere.get_healt(), 0);

  elsewhere.receive_damage(5);
  EXPECT_FLOAT_EQ(hit.get_healt(), 70);
  EXPECT_FLOAT_EQ(elsewhere.get_healt(), 95);
}
