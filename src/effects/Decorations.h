#pragma once
// Decoration scripts scene objects carry: random material pickers, a scrolling track texture,
// the one-time hint tag of level 1, a shadow toggle, self-destruction, a pulsing scale and an
// animator reset. Materials are named by their asset names (platform/render.h).

#include <string>
#include <vector>

#include "platform/behaviour.h"

namespace platform {
class Animator;
class Renderer;
}  // namespace platform

namespace game {

// Puts a random candidate into material slot `no` of its renderer, and again every second.
class randomize_by_num : public platform::Behaviour {
 public:
  static constexpr float kPeriod = 1;

  std::vector<std::string> array;
  int no = 0;
  int size = 0;
  std::vector<std::string> arrayx;  // kept for the scene; nothing reads it
  std::string MPAT;                 // kept for the scene; nothing reads it
  std::vector<std::string> mats;    // the material list last given to the renderer

  void start() override;
  void change();
  static void reflect(platform::TypeBuilder<randomize_by_num>& t);

 private:
  const std::string* pick();
};

// Gives its (skinned mesh) renderer one random candidate material when it starts.
class randomize_color : public platform::Behaviour {
 public:
  std::vector<std::string> array;

  void start() override;
  static void reflect(platform::TypeBuilder<randomize_color>& t);
};

// As randomize_color, then another random candidate every second.
class randomize_color_everysec : public platform::Behaviour {
 public:
  static constexpr float kPeriod = 1;

  std::vector<std::string> array;
  int size = 0;

  void start() override;
  void change();
  static void reflect(platform::TypeBuilder<randomize_color_everysec>& t);
};

// Scrolls the track texture of its renderer with the vehicle `tank`: slowly from 0.1 to 10,
// faster above 10, backwards in reverse gear (gear 0) from 0.1 to 10.
class repeattex : public platform::Behaviour {
 public:
  static constexpr float kSlowRate = 0.05f;
  static constexpr float kFastRate = 0.1f;
  static constexpr float kMoving = 0.1f;
  static constexpr float kSlowTop = 10;

  float scrollSpeed = 0;
  float offset = 0;
  platform::ObjRef tank;  // carries the car physics controller

  void start() override;
  void update() override;
  static void reflect(platform::TypeBuilder<repeattex>& t);

 private:
  platform::Renderer* rend = nullptr;  // this object's renderer, taken at start
};

// Shows the hint tag "tag1" once on level 1, then hides it again 7 s later.
class tagScrript : public platform::Behaviour {
 public:
  static constexpr const char* kTagName = "tag1";
  static constexpr float kShowSeconds = 1;
  static constexpr float kHideDelay = 7;

  void update() override;
  void hidetags();
  static void reflect(platform::TypeBuilder<tagScrript>& t);
};

// Its operation Toggle switches the shadows of the light on its object: none to soft, else none.
class misc_toogleshadows : public platform::Behaviour {
 public:
  void Toggle();
  static void reflect(platform::TypeBuilder<misc_toogleshadows>& t);
};

// Destroys its object after `deleteAfter` seconds, or, with `deleteAfterChilderen`, as soon as
// the object has no children left.
class DeleteOverTime : public platform::Behaviour {
 public:
  float deleteAfter = 0;
  bool deleteAfterChilderen = false;

  void start() override;
  void update() override;
  static void reflect(platform::TypeBuilder<DeleteOverTime>& t);
};

// A pulsing scale: to 2.9 over 1 s with an elastic ease and back, for ever.
class timescale : public platform::Behaviour {
 public:
  static constexpr float kTarget = 2.9f;
  void start() override;
  static void reflect(platform::TypeBuilder<timescale>& t);
};

// Resets its animator's "Runing" parameter to false when it starts.
class Testscript : public platform::Behaviour {
 public:
  int counter = 0;  // kept for the scene; nothing reads it

  void start() override;
  void animation() {}
  static void reflect(platform::TypeBuilder<Testscript>& t);

 private:
  platform::Animator* anim = nullptr;
};

}  // namespace game
