#pragma once
// The jet-ski level's stunt jump. `slow_motion` slows the game to a fifth while the jet ski is in
// its volume; `jet_ski_stunt_1` turns the jump into a stunt: the stunt camera, the nose tilt,
// four tiles the jet ski passes through while airborne, and the marker under its landing.
// Both bring the game back to full speed 0.35 s after anything leaves their volume.

#include <array>
#include <string_view>

#include "platform/behaviour.h"

namespace game {

// The jet ski's collider tag, which both stunt volumes answer to.
inline constexpr std::string_view kJetTag = "JET";

class slow_motion : public platform::Behaviour {
 public:
  static constexpr float kSlowScale = 0.2f;
  static constexpr float kResumeDelay = 0.35f;  // game time, so longer in real time

  void on_trigger_enter(platform::Collider& other) override;
  void on_trigger_exit(platform::Collider& other) override;
  void RESUME_TIME();
  static void reflect(platform::TypeBuilder<slow_motion>& t);
};

// The stunt runs idle -> airborne (`b_coll_on`, from the trigger until the jet ski is below the
// landing height) -> down (`b_coll_on2`, until it is above that height again) -> idle, the stunt
// camera going off a second later. A new entry starts again from airborne.
class jet_ski_stunt_1 : public platform::Behaviour {
 public:
  static constexpr std::string_view kJetSki = "JETSKI";
  static constexpr std::string_view kCameraRoot = "0A";
  static constexpr std::string_view kCamera = "CameraX";
  static constexpr std::string_view kDome = "Dome";
  static constexpr std::array<std::string_view, 4> kTiles = {"Tile1", "Tile2", "Tile3", "Tile4"};
  static constexpr float kLandingHeight = 30;  // strict on both sides: exactly 30 changes nothing
  static constexpr float kTilt = 43;           // local X, degrees
  static constexpr float kTiltTime = 1.5f;
  static constexpr float kTiltDelay = 0.003f;
  static constexpr float kResumeDelay = 0.35f;
  static constexpr float kCameraOffDelay = 1;

  platform::ObjRef jetski;  // found by name as the script starts
  bool b_coll_on = false;
  bool b_coll_on2 = false;

  void start() override;
  void update() override;
  void on_trigger_enter(platform::Collider& other) override;
  void on_trigger_exit(platform::Collider& other) override;
  void ROTX();
  void RESUME_TIME();
  void cam_fo0();
  static void reflect(platform::TypeBuilder<jet_ski_stunt_1>& t);

 private:
  void show_camera(bool on);
  // Makes the tiles' box colliders triggers (passable) or solid.
  void set_tiles_passable(bool passable);
  void mark_landing(const platform::Object& ski);
};

}  // namespace game
