#pragma once
// The gunner: the autopilot of a vessel of the ship levels. While engaged it sails the vessel
// along the level's route until an enemy vessel lies within the deck cannon's reach, stops,
// mans the cannon, turns it on its pads to the ballistic solution, fires and watches the shot
// fall, and so on until nothing is left afloat; then it takes the ship controls back and sails
// the rest of the route, or hands the route on to the next vessel's autopilot when play passes
// to her. Everything goes through the controls a player touches: the lever, the switch buttons,
// the cannon pads and "Fire".

#include <optional>
#include <vector>

#include "platform/autopilot.h"
#include "platform/behaviour.h"
#include "platform/component_cache.h"

namespace platform {
class CarAIDriver;
}  // namespace platform

namespace game {

class ShootFromMouse;

class CannonGunner : public platform::Behaviour, public platform::Autopilot {
 public:
  CannonGunner() { route.reserve(kRouteRoom); }
  CannonGunner(const CannonGunner&) = default;
  // The cannon's turn that sends a shot from `from` at `speed` down onto `at` under the pull
  // `gravity` (m/s², downwards), in the cannon's own angles: `yaw` (degrees, the left pad's way
  // positive) and `pitch` (degrees, up negative, as the up pad turns it), on the lower arc; and
  // the seconds the shot flies; the mark's distance over the water and its height above the
  // muzzle. None when no elevation carries that far.
  struct Aim {
    float yaw = 0, pitch = 0, flight = 0, distance = 0, rise = 0;
  };
  static std::optional<Aim> solve(platform::Vec3 from, platform::Vec3 at, float speed,
                                  float gravity);
  // How far off a shot at the cannon's present angles comes down from the mark of `aim`: metres
  // to the side and metres long or short.
  struct Miss {
    float side = 0, range = 0;
  };
  static Miss miss(const Aim& aim, float yaw, float pitch, float speed, float gravity);

  static constexpr float kLeverAhead = 0.45f;  // half ahead
  static constexpr float kLeverRest = 0.35f;   // engine off, the vessel held still
  // The pads turn the cannon at most this far either side and up, at kPadSpeed (degrees, per s).
  static constexpr float kTraverse = 30;
  static constexpr float kElevation = 30;
  static constexpr float kPadSpeed = 1;
  static constexpr float kReachMargin = 1;  // degrees kept inside the pads' limits
  // While the route lasts it sails on until a vessel needs no more elevation than this, so the
  // cannon has little to climb and she does not slip out of reach while it does.
  static constexpr float kCloseIn = 15;
  static constexpr float kWatch = 0.3f;  // seconds to see a shot land before the next

  platform::ObjRef cannon;  // the deck cannon's ShootFromMouse (none: the vessel only sails)
  platform::ObjRef deck;    // where the manned cannon stands: its reach is judged from here
  platform::ObjRef up, down, left, right, fire;
  platform::ObjRef cannonButton, shipButton;
  platform::ObjRef lever;       // the throttle lever (slider and button)
  platform::ObjRef nextVessel;  // of one level: takes the route on when the fight there is won
  float tolerance = 1;          // metres off the mark, either way, at which it fires

  std::vector<platform::ObjRef> route;
  std::vector<platform::ObjRef> targets;  // the enemy vessels of the level, as engaged
  platform::ObjRef target;                // the one being aimed at
  bool sailing = false;
  bool arrived = false;  // the route sailed to its end
  int leg = 0;           // the waypoint sailed for when it last stopped
  float reload = 0;      // seconds until the last shot has landed

  void update() override;
  void on_disable() override;
  void engage(const std::vector<platform::ObjRef>& route) override;
  void disengage() override;
  static void reflect(platform::TypeBuilder<CannonGunner>& t);

 private:
  ShootFromMouse* gun() const;
  float shot_speed() const;
  float gravity() const;
  bool can_fight() const;
  bool afloat(const platform::Object& vessel) const;
  std::optional<Aim> aim_at(const platform::Object& vessel, platform::Vec3 from, float ahead) const;
  // Within the pads' traverse and `elevation` degrees up.
  static bool in_reach(const Aim& aim, float elevation);
  platform::Object* target_in_reach() const;
  bool any_afloat() const;
  platform::Object* level_root() const;
  void collect_targets();

  void fight(platform::Object& vessel);
  // Seconds the pads take to bring the cannon from `turn` onto the aim, one axis after the other.
  static float turning_time(const Aim& aim, platform::Vec3 turn);
  // The pad that brings the cannon nearer the aim: the one held until its angle has come round
  // to the aim's, else the one for a miss beyond half the tolerance, null on aim. Elevation goes
  // first and traverse last, right before the shot: a crossing vessel's bearing moves faster
  // than her range.
  platform::Object* pad_towards(const Aim& aim, const Miss& off, platform::Vec3 turn) const;
  void hold_pad(platform::Object* pad);
  void shoot(const Aim& aim, const Miss& off);

  void sail();
  void stop_sailing();
  bool next_vessel_here() const;
  void hand_over();
  void set_lever(float value);
  platform::CarAIDriver* driver() const;

  platform::ObjRef held_;                                 // the pad under the finger
  mutable platform::ComponentCache<ShootFromMouse> gun_;  // asked for many times a frame
};

}  // namespace game
