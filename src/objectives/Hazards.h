#pragma once
// The hazards of a level: what ends it as a loss or takes a life, walls blown open, pushes, slow
// motion and zero gravity on the player's vehicle, enemies smashed, a falling bridge, an
// attacking creature and the coupling of a trailer.

#include <vector>

#include "platform/behaviour.h"

namespace platform {
class Light;
class Transform;
}  // namespace platform

namespace game {

// On the vehicle or rider: projectiles and the "road" end the level or take a life.
class gameover : public platform::Behaviour {
 public:
  std::vector<platform::ObjRef> controls;
  platform::ObjRef crashed;
  platform::ObjRef timer;  // carries the timer's audio source
  platform::ObjRef cambtn;
  platform::ObjRef refres;  // the vehicle-reset button
  platform::ObjRef cam1;
  std::vector<platform::ObjRef> lives;

  void on_collision_enter(const platform::Collision& other) override;
  void on_trigger_enter(platform::Collider& other) override;
  void wait();
  void fire();
  static void reflect(platform::TypeBuilder<gameover>& t);

 private:
  void stop_timer_sound();
  void pulse_reset_button();
};

// Traffic ends the level on contact, unguarded.
class gameoverTrigger : public platform::Behaviour {
 public:
  void on_collision_enter(const platform::Collision& other) override;
  static void reflect(platform::TypeBuilder<gameoverTrigger>& t);
};

// Marks terrain; reacts to nothing.
class terrainGameOver : public platform::Behaviour {
 public:
  static void reflect(platform::TypeBuilder<terrainGameOver>& t);
};

// On a projectile: the walls it hits explode, count their hits and are released to physics.
class explor : public platform::Behaviour {
 public:
  platform::ObjRef projectile;  // explosion effect template
  int i = 0;

  void on_collision_enter(const platform::Collision& other) override;
  static void reflect(platform::TypeBuilder<explor>& t);

 private:
  void explode(platform::Vec3 at);
};

// On the vehicle: pushes by "force" contacts and slow motion in "slow" zones.
class force : public platform::Behaviour {
 public:
  float speed = 0;

  void start() override;
  void on_collision_enter(const platform::Collision& other) override;
  void on_trigger_enter(platform::Collider& other) override;
  void wait();
  static void reflect(platform::TypeBuilder<force>& t);

  // Whether a heading (degrees, 0 to 360) is within 10 degrees of a quarter turn.
  static bool near_quarter_turn(float heading);
};

// A zero-gravity zone: the vehicle floats and spins between its entry and exit triggers.
class freez : public platform::Behaviour {
 public:
  platform::ObjRef player;  // carries the vehicle's rigid body
  platform::ObjRef camer;
  platform::ObjRef coll, coll1, coll2, coll3;
  std::vector<platform::ObjRef> use;
  bool check = false;
  float i = 1;

  void start() override;
  void on_trigger_enter(platform::Collider& other) override;
  void wait();
  static void reflect(platform::TypeBuilder<freez>& t);

 private:
  void float_and_spin(const platform::ObjRef& zone, const char* what, int shown);
  void land(const platform::ObjRef& a, const char* a_name, const platform::ObjRef& b,
            const char* b_name, int hidden);
};

// A fire zone: the vehicle burns and the level is lost 5 s later.
class fires : public platform::Behaviour {
 public:
  std::vector<platform::ObjRef> fir;
  std::vector<platform::ObjRef> controls;
  platform::ObjRef timer;
  bool check = false;
  bool check1 = false;

  void start() override;
  void update() override;
  void on_trigger_enter(platform::Collider& other) override;
  void wait();
  static void reflect(platform::TypeBuilder<fires>& t);
};

// On the vehicle: ramming the two enemies empties their health; both gone opens the parking goal.
class smash : public platform::Behaviour {
 public:
  platform::ObjRef en, en1;  // fill images
  platform::ObjRef car, car1;
  platform::ObjRef point, point1, point2;  // carry `checkDistance`
  bool check = false;
  bool check1 = false;

  void start() override;
  void on_collision_enter(const platform::Collision& other) override;
  static void reflect(platform::TypeBuilder<smash>& t);

 private:
  void ram(const platform::ObjRef& fill, const char* fill_name, bool& counted,
           const platform::ObjRef& enemy, const char* enemy_name);
};

// A mine's blinking light.
class MineBomb : public platform::Behaviour {
 public:
  platform::ObjRef ui;
  platform::ObjRef _light;
  platform::ObjRef Explosion;

  platform::Routine Blink();
  static void reflect(platform::TypeBuilder<MineBomb>& t);
};

// A bridge whose parts fall one after another once the player's car is on it.
class Bridg : public platform::Behaviour {
 public:
  platform::ObjRef waring;
  std::vector<float> time{0.5f};
  float timer = 0;
  std::vector<platform::ObjRef> BrigdePart;

  void start() override;
  void on_trigger_enter(platform::Collider& other) override;
  platform::Routine DestroyBridge();
  void wait();
  static void reflect(platform::TypeBuilder<Bridg>& t);
};

// A creature that walks at its target and stops the player's car with a fatal attack.
class attack : public platform::Behaviour {
 public:
  platform::ObjRef Target;
  float speed = 3;
  float zDist = 0;
  bool check = false;

  void start() override;
  void fixed_update() override;
  void on_collision_enter(const platform::Collision& other) override;
  void wait();
  static void reflect(platform::TypeBuilder<attack>& t);
};

// A coupling point: staying on it couples the trailer and switches to its controls.
class jointed : public platform::Behaviour {
 public:
  platform::ObjRef player;
  platform::ObjRef plane, plan1, coll, map, mapioc, indicate, cam1;
  platform::ObjRef cam;  // carries the car camera
  platform::ObjRef brake, brake1;

  void on_trigger_stay(platform::Collider& other) override;
  void wait();
  static void reflect(platform::TypeBuilder<jointed>& t);
};

}  // namespace game
