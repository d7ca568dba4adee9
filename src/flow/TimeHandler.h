#pragma once
// The countdown of the running level and its on-screen clock, on the timer HUD.

#include <string>

#include "platform/behaviour.h"
#include "platform/component_cache.h"

namespace platform {
class AudioSource;
class Text;
}  // namespace platform

namespace game {

class GameManager;

class TimeHandler : public platform::Behaviour {
 public:
  static constexpr float kWarningBelow = 15;  // seconds left when the warning starts

  platform::ObjRef timer;  // the clock text; its object carries the beep and the blink effect
  platform::ObjRef time;   // the clock's container, scaled by the warning pulse
  bool check = false;      // the warning pulse is running

  void start() override;
  void update() override;
  static void reflect(platform::TypeBuilder<TimeHandler>& t);

  // "{0:00}:{1:00}": minutes and seconds, at least two digits each, zero-padded.
  static std::string clock_text(float minutes, float seconds);

 private:
  platform::Routine blinkEffect();
  // The warning beep on the clock's object, if it has one.
  platform::AudioSource* beep();
  platform::Text* clock();
  void set_clock_color(platform::Color color);
  void enter_warning();
  // Every frame outside the warning: the pulse, beep and colour back to normal.
  void leave_warning(GameManager& gm, platform::Text* text);
  // The clock's text, formatted again only when the minutes or seconds it shows change.
  const std::string& shown_text(float minutes, float seconds);

  std::string shown_;
  float shown_minutes_ = 0;
  float shown_seconds_ = 0;
  bool shown_valid_ = false;
  // The clock's text and beep, read every frame.
  platform::ComponentCache<platform::Text> text_;
  platform::ComponentCache<platform::AudioSource> beep_;
};

}  // namespace game
