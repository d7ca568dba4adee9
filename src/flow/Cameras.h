#pragma once
// Camera scripts placed in levels: a two-camera toggle, a camera-height zone, three tracking
// cameras that slide sideways while looking at a target, and two scripts kept for their scene
// slots.

#include "platform/behaviour.h"

namespace game {

// Toggles between two cameras; the first press shows `cam`.
class cameractive : public platform::Behaviour {
 public:
  platform::ObjRef cam;
  platform::ObjRef cam1;
  bool check = false;

  void start() override { check = false; }
  void camer();
  static void reflect(platform::TypeBuilder<cameractive>& t);
};

// Lowers the vehicle camera while a collider tagged "camer" stays in the trigger.
class camerheight : public platform::Behaviour {
 public:
  static constexpr const char* kZoneTag = "camer";

  platform::ObjRef cam;   // carries the vehicle camera (CarCamera)
  platform::ObjRef cam1;  // the camera rig moved with it

  void on_trigger_stay(platform::Collider& other) override;
  void on_trigger_exit(platform::Collider& other) override;
  static void reflect(platform::TypeBuilder<camerheight>& t);

 private:
  void set_view(float height, platform::Vec3 rig_position);
};

// Slides along its own right axis by `speed` per second, then faces `target`.
class lookat : public platform::Behaviour {
 public:
  platform::ObjRef target;
  float speed = 0;

  void update() override;
  static void reflect(platform::TypeBuilder<lookat>& t);
};

// Slides along its right axis by a fixed step per frame (`speed` times the frame time when it
// started), then faces `traget`.
class camermove : public platform::Behaviour {
 public:
  float speed = 0;
  platform::ObjRef traget;

  void start() override;
  void update() override;
  static void reflect(platform::TypeBuilder<camermove>& t);
};

// As camermove with a step of 2.5 times the frame time at start, facing `target`.
class camermovementt : public platform::Behaviour {
 public:
  static constexpr float kSpeed = 2.5f;

  platform::ObjRef target;
  float speed = 0;

  void start() override;
  void update() override;
  static void reflect(platform::TypeBuilder<camermovementt>& t);
};

// Copies the x component of the player's rotation every frame; nothing reads it.
class poistion : public platform::Behaviour {
 public:
  platform::ObjRef player;
  float posx = 0, posy = 0, posz = 0, xeuler = 0, yeuler = 0;

  void update() override;
  static void reflect(platform::TypeBuilder<poistion>& t);
};

// Holds a scene slot; it has nothing to do.
class CamsHandler : public platform::Behaviour {
 public:
  static void reflect(platform::TypeBuilder<CamsHandler>& t);
};

}  // namespace game
