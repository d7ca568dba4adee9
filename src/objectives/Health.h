#pragma once
// Health and damage: the player's health bars and what ends the level when one is empty, the
// damage handler of the player's ship, and the health of the enemy cars and ships.

#include <vector>

#include "platform/behaviour.h"
#include "platform/component_cache.h"
#include "platform/damage.h"

namespace platform {
class CarController;
}  // namespace platform

namespace game {

// A trigger that the player's car ("myCar") takes damage in, by the speed of an AI car.
class PlayerHealth : public platform::Behaviour {
 public:
  platform::ObjRef bar;    // clipped sprite showing the state record's `barfilling`
  platform::ObjRef aicar;  // carries the car controller and its AI driver
  float carspeed = 0;
  std::vector<platform::ObjRef> sparks;
  float barprogress = 0;
  bool ok = true;

  void start() override;
  void update() override;
  void on_trigger_enter(platform::Collider& other) override;
  static void reflect(platform::TypeBuilder<PlayerHealth>& t);

  // The damage of one hit at `speed` on `level`.
  static float damage(float speed, int level);

 private:
  float aicar_speed();
  platform::CarController* aicar_controller();
  platform::ComponentCache<platform::CarController> controller_;  // the AI car's, every frame
};

// Collisions with "mycar" wear down the state record's `playerhealth`.
class playerhel : public platform::Behaviour {
 public:
  platform::ObjRef bar;
  platform::ObjRef car;  // carries the `gameover` script

  void on_collision_enter(const platform::Collision& other) override;
  static void reflect(platform::TypeBuilder<playerhel>& t);
};

// Its own health, worn down by collisions and trigger entries by tag.
class damager : public platform::Behaviour {
 public:
  platform::ObjRef bar;
  platform::ObjRef man;
  platform::ObjRef fire;
  platform::ObjRef bar1;
  platform::ObjRef line, line1, line2;
  float barprogress = 1;
  bool fir = false;
  bool jump = false;
  std::vector<platform::ObjRef> controls;
  float time = 0;
  int radius = 50;

  void start() override;
  void update() override;
  void on_collision_enter(const platform::Collision& other) override;
  void on_trigger_enter(platform::Collider& other) override;
  void wait();
  void wait1();
  static void reflect(platform::TypeBuilder<damager>& t);

 private:
  void hit();
  void hide_controls();
  void end_level(float after);
  void move_lines(float level6_y, float level10_y, float other_y, float delay, float speed);
};

// The player's ship: weapon hits lower its own health and the state record's `playerhealth`.
class DamageHandler : public platform::DamageReceiver {
 public:
  float p = 1;
  platform::ObjRef playerbar;
  platform::ObjRef toopcontrols;
  platform::ObjRef topbtn;
  platform::ObjRef shipbtn;
  platform::ObjRef fillingbar;
  platform::ObjRef player;  // carries a `shiphealth`
  std::vector<platform::ObjRef> controls;

  void gameover();
  // "healt": the last health any handler of the run computed, shared by all of them.
  float get_healt() const { return shared().healt; }
  void set_healt(float value) { shared().healt = value; }
  static void reflect(platform::TypeBuilder<DamageHandler>& t);

 protected:
  void on_damage(float damage) override;

 private:
  struct Shared {
    float healt = 0;
  };
  Shared& shared() const;
};

// The health of an enemy ship, lowered by cannon-ball hits; two sunk ships win the level.
class shiphealth : public platform::Behaviour {
 public:
  platform::ObjRef bar;  // fill image
  platform::ObjRef truck;
  platform::ObjRef playerbar;
  platform::ObjRef toop;
  platform::ObjRef enemybar;
  std::vector<platform::ObjRef> controls;
  platform::ObjRef one, two;
  std::vector<platform::ObjRef> arr;
  std::vector<platform::ObjRef> fires;
  bool check = false;

  void update() override;
  void gameover();
  void damagehealth();
  void damagehealth1();
  void ok();
  void ok1();
  void ist();
  void second();
  void wait();
  void wait1();
  static void reflect(platform::TypeBuilder<shiphealth>& t);

 private:
  void sunk(const platform::ObjRef& ship, int index, bool show_fire);
  void win_when_both_sunk();
};

// On the player's vehicle: ramming an enemy's trigger lowers that enemy's health fill.
class enemyhealth : public platform::Behaviour {
 public:
  std::vector<platform::ObjRef> barfilling;  // fill images, one per enemy slot
  platform::ObjRef player;
  platform::ObjRef winpoint;  // carries `moveup`
  float carspeed = 0;
  bool ok = false, ok1 = false, ok2 = false, ok3 = false, ok4 = false;
  bool check = false, check1 = false, check2 = false, check3 = false, check4 = false;
  std::vector<platform::ObjRef> fire;
  std::vector<platform::ObjRef> cars;

  void update() override;
  void on_trigger_enter(platform::Collider& other) override;
  void wait();
  void wait1();
  void wait2();
  void wait3();
  void wait4();
  static void reflect(platform::TypeBuilder<enemyhealth>& t);

  // One enemy of a level: who it is, where its health shows and how hard it is hit.
  struct Enemy {
    int level;
    int k;     // first to fifth enemy of the level, 0 to 4 ("enemy1" ... "enemy5")
    int slot;  // fill and effect entry
    int car;   // `cars` entry, -1 for none
    float fast, slow, low;
  };
  static const Enemy* enemy_for(int level, int k);

 private:
  float player_speed();
  void remove_car(int k);
  platform::ComponentCache<platform::CarController> controller_;  // the player's, every frame
};

}  // namespace game
