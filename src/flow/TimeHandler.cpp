/*
 * Runs the countdown held in GameManager, writes it to the clock text and drives the warning near
 * the end. Each update subtracts the frame time, splits the rest into minutes and seconds, ends
 * the game once both are negative, then enters or leaves the warning and refreshes the text.
 * GameManager's blink flag links the parts: enter_warning sets it, leave_warning clears it, and
 * blinkEffect reads it before each round.
 */
#include "flow/TimeHandler.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/audio.h"
#include "platform/refs.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "state/GameManager.h"

namespace game {

using platform::Color;
using platform::Object;

namespace {
constexpr float kNormalScale = 3;
constexpr float kPulseScale = 2.8f;

// A whole number of minutes or seconds, at least two digits. Printed from a double, so it is
// defined for every float the countdown can hold, however far past zero it has run.
std::string two_digits(float value) {
  // The largest float has 39 digits before the point, so sign, digits and terminator fit.
  char digits[64];
  // The sign is printed apart from the magnitude so that it doesn't use up one of the two digits:
  // 5 gives "05" and -1 gives "-01", where a signed %02.0f would give "-1".
  std::snprintf(digits, sizeof digits, "%s%02.0f", value < 0 ? "-" : "",
                std::fabs(static_cast<double>(value)));
  return digits;
}
}  // namespace

std::string TimeHandler::clock_text(float minutes, float seconds) {
  return two_digits(minutes) + ":" + two_digits(seconds);
}

void TimeHandler::start() {
  check = false;
}

platform::Text* TimeHandler::clock() {
  return text_.require(platform::require(timer, *this, "timer"), "Text");
}

void TimeHandler::set_clock_color(Color color) {
  if (auto* text = clock()) text->color = color;
}

void TimeHandler::update() {
  GameManager& gm = GameManager::Instance(world());
  if (!gm.b_IsTimeEnable || gm.b_IsGameOver) return;

  gm.timer -= world().time().delta();
  // A timer of 75.5 gives 1 and 15. fmod keeps the timer's sign, so -0.5 gives -1 and -1, while
  // exactly 0 gives 0 and 0 and the level goes on.
  gm.f_Munites = std::floor(gm.timer / 60);
  gm.f_Seconds = std::floor(std::fmod(gm.timer, 60.0f));

  if (gm.f_Munites < 0 && gm.f_Seconds < 0) {
    // The countdown has passed zero: stop the clock and end the level.
    if (Object* clock = timer.get())
      if (platform::Component* blink = clock->get("Blinktext")) blink->set_enabled(false);
    gm.b_IsGameOver = true;
    gm.gameover = true;
    gm.b_IsTimeEnable = false;
  }

  platform::Text* text = clock();
  // check limits enter_warning to one call per stay below the limit; without it each frame would
  // start another blink routine. A timer raised to 15 or more ends the warning.
  if (gm.timer >= kWarningBelow) {
    leave_warning(gm, text);
  } else if (!check) {
    enter_warning();
  }

  if (text) {
    const std::string& shown = shown_text(gm.f_Munites, gm.f_Seconds);
    if (text->text != shown) text->text = shown;
  }
}

const std::string& TimeHandler::shown_text(float minutes, float seconds) {
  // Compared as bits: a NaN countdown is formatted once, not every frame.
  if (!shown_valid_ ||
      std::bit_cast<std::uint32_t>(minutes) != std::bit_cast<std::uint32_t>(shown_minutes_) ||
      std::bit_cast<std::uint32_t>(seconds) != std::bit_cast<std::uint32_t>(shown_seconds_)) {
    shown_ = clock_text(minutes, seconds);
    shown_minutes_ = minutes;
    shown_seconds_ = seconds;
    shown_valid_ = true;
  }
  return shown_;
}

void TimeHandler::leave_warning(GameManager& gm, platform::Text* text) {
  gm.blink = false;
  if (Object* pulse = platform::require(time, *this, "time")) {
    // Without the pause, the running pulse would go on changing the scale set on the next line.
    world().service<platform::Tweens>().pause(*pulse);
    pulse->transform().set_local_scale({kNormalScale, kNormalScale, kNormalScale});
  }
  if (auto* sound = beep()) sound->stop();
  check = false;
  if (text) text->color = Color::white();
}

void TimeHandler::enter_warning() {
  if (Object* pulse = platform::require(time, *this, "time")) {
    auto& tweens = world().service<platform::Tweens>();
    // Lifts the pause that leave_warning put on this object, before the new pulse is added.
    tweens.resume(*pulse);
    tweens.scale(*pulse)
        .to({kPulseScale, kPulseScale, kPulseScale})
        .time(1)
        .ease(platform::Ease::out_elastic)
        .ping_pong()
        .start();
  }
  // Set before the routine starts, because blinkEffect gives up when it finds the flag false.
  GameManager::Instance(world()).blink = true;
  start_routine(blinkEffect());
  check = true;
}

platform::Routine TimeHandler::blinkEffect() {
  // The flag is read once per round of two seconds red and two seconds white. If it is cleared in
  // mid-round, the round runs out and the next one returns before it beeps.
  if (!GameManager::Instance(world()).blink) co_return;
  if (auto* sound = beep()) sound->play();
  set_clock_color(Color::red());
  co_await platform::seconds(2);
  set_clock_color(Color::white());
  co_await platform::seconds(2);
  start_routine(blinkEffect());
}

platform::AudioSource* TimeHandler::beep() {
  return beep_.get(timer.get());
}

void TimeHandler::reflect(platform::TypeBuilder<TimeHandler>& t) {
  t.RL_FIELD(timer).RL_FIELD(time).RL_STATE(check);
  t.needs_ref(RL_MEMBER_(timer), {.component = "Text"}).needs_ref(RL_MEMBER_(time));
}
RUSHLINE_REGISTER(TimeHandler)

}  // namespace game
