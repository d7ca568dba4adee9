// Clip events: an animation's events fire their operation once the clip has played for their
// time, on the world's scaled clock, and never for a clip that was left.

#include "platform/animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/world.h"

using namespace platform;

namespace {

constexpr float kFrame = 0.1f;

// What a page's entrance calls on its screen.
class Screen : public Behaviour {
 public:
  int shown = 0;
  int hidden = 0;
  void show() { ++shown; }
  void hide() { ++hidden; }
  void pick(int) {}
  static void reflect(TypeBuilder<Screen>& t) { t.RL_OP(show).RL_OP(hide).RL_OP(pick); }
};
RUSHLINE_REGISTER(Screen)

struct Page {
  World world;
  Screen& screen = world.create("Screen").add<Screen>();
  Object& page = world.create("Page");
  Animation& clips = page.add<Animation>();

  // "In" shows the screen at 0.6 s; "Out" hides it at 0.2 s.
  Page() {
    clips.event_clips = {"In", "Out"};
    clips.event_times = {0.6f, 0.2f};
    clips.event_targets = {ObjRef(screen.object()), ObjRef(screen.object())};
    clips.event_operations = {"show", "hide"};
  }
  void run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) world.step(kFrame);
  }
};

TEST(ClipEvents, FireAtTheirTimeOnTheirClipOnly) {
  Page p;
  p.clips.play("In");
  p.run(0.5f);
  EXPECT_EQ(p.screen.shown, 0);
  p.run(0.2f);
  EXPECT_EQ(p.screen.shown, 1);
  EXPECT_EQ(p.screen.hidden, 0);  // the other clip's event
  p.run(2);
  EXPECT_EQ(p.screen.shown, 1);  // once a play
  // The clock stands still at time scale 0, and so do the events.
  p.clips.play("In");
  p.world.time().set_scale(0);
  p.run(2);
  EXPECT_EQ(p.screen.shown, 1);
  p.world.time().set_scale(1);
  p.run(0.7f);
  EXPECT_EQ(p.screen.shown, 2);
}

TEST(ClipEvents, ALeftClipFiresNothing) {
  struct Case {
    const char* how;
    void (*leave)(Page&);
    std::size_t waiting;  // events still waiting afterwards
  };
  const Case cases[] = {
      {"stopped", [](Page& p) { p.clips.stop(); }, 0},
      {"another clip played", [](Page& p) { p.clips.play("Out"); }, 0},  // its own has fired
      {"object deactivated", [](Page& p) { p.page.set_active(false); }, 0},
      {"component disabled", [](Page& p) { p.clips.set_enabled(false); }, 0},
      {"played again: the time counts afresh", [](Page& p) { p.clips.play("In"); }, 1},
  };
  for (const Case& c : cases) {
    Page p;
    p.clips.play("In");
    p.run(0.4f);
    c.leave(p);
    p.run(0.4f);
    EXPECT_EQ(p.screen.shown, 0) << c.how;
    EXPECT_EQ(p.world.routine_count(), c.waiting) << c.how;
  }
}

TEST(ClipEvents, AClipPlayedAutomaticallyFiresEachTimeItsObjectComesOn) {
  Page p;
  p.page.set_active(false);
  p.clips.clip = "In";
  p.clips.play_automatically = true;
  for (int shows = 1; shows <= 2; ++shows) {
    p.page.set_active(true);
    p.run(0.7f);
    EXPECT_EQ(p.screen.shown, shows);
    p.page.set_active(false);
  }
  EXPECT_FALSE(p.clips.playing());
  EXPECT_EQ(p.clips.plays(), 2);
}

TEST(ClipEvents, ATargetGoneMeanwhileIsSkippedAndAnUnsetOneIsTheOwnObject) {
  Page p;
  Screen& own = p.page.add<Screen>();
  p.clips.event_targets = {ObjRef{}, ObjRef(p.screen.object())};
  p.clips.event_clips = {"In", "In"};
  p.clips.play("In");
  p.world.destroy_now(p.screen.object());  // while its event waits
  p.run(1);
  EXPECT_EQ(own.shown, 1);
  EXPECT_EQ(own.hidden, 0);  // the gone screen's event reaches no one else
}

TEST(ClipEvents, ProblemsOfTheEventsAsSet) {
  Page p;
  EXPECT_TRUE(p.clips.event_problems().empty());
  p.clips.event_operations = {"pick", "wave"};
  p.clips.event_clips = {"In", ""};
  p.clips.event_times = {0.6f, -1};
  const std::vector<std::string> expected = {
      "event 0: operation pick needs an int argument",
      "event 1 names no clip",
      "event 1 comes before its clip starts",
      "event 1: no operation wave on Screen",
  };
  EXPECT_EQ(p.clips.event_problems(), expected);
  p.clips.event_targets.pop_back();
  EXPECT_EQ(p.clips.event_problems().front(),
            "the event lists differ in length: event_clips 2, event_times 2, event_targets 1, "
            "event_operations 2");
}

}  // namespace
