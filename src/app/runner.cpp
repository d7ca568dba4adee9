/*
 * Plays session scripts against a World. play_session reads and splits the file; Session then
 * checks the command word and argument count of every line, opens scene 0 unless the first line is
 * a load, and runs the lines in order through a table of handlers. A failed expectation is
 * remembered and the play goes on, while a malformed line ends it with the text left in reason_.
 * Values are reached through PathResolver, simulated input goes to the Input service, and what is
 * printed passes through Output. run_session supplies a fresh world, while play_session takes one
 * from its caller.
 */
#include "app/runner.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/paths.h"
#include "app/script.h"
#include "platform/autopilot.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/record.h"
#include "platform/ui.h"
#include "platform/vehicles/navigation.h"

namespace app {

using namespace platform;
using json = nlohmann::ordered_json;

// ---- Output ----

namespace {

// A line as printed: control characters the script or the scene put in it are escaped, so that
// nothing reaches the terminal raw; the line breaks of a many-line report stay.
std::string shown(std::string_view text) {
  std::string out;
  while (true) {
    const std::size_t nl = text.find('\n');
    out += printable(text.substr(0, nl), std::string_view::npos);
    // With npos the substr above has already taken the whole tail, so text without a line break,
    // even an empty one, is done in one round.
    if (nl == std::string_view::npos) return out;
    out += '\n';
    text.remove_prefix(nl + 1);
  }
}

void print_line(std::FILE* to, std::string_view prefix, std::string_view text) {
  const std::string line = shown(text);
  // A string_view need not end in a zero byte, hence the explicit length for the prefix.
  std::fprintf(to, "%.*s%s\n", static_cast<int>(prefix.size()), prefix.data(), line.c_str());
}

}  // namespace

void Output::event(double now, std::string_view text) {
  if (quiet_) return;
  // The time is padded to eight characters with three decimals: 1.5 prints as "[   1.500]".
  std::printf("[%8.3f] %s\n", now, shown(text).c_str());
}

void Output::echo(std::string_view text) {
  if (!quiet_) print_line(stdout, "", text);
}

// Ignores quiet_, and so does failure, which prints through it: a quiet run still shows what was
// asked for and what went wrong.
void Output::dump(std::string_view text) {
  print_line(stdout, "", text);
}

void Output::failure(std::string_view text) {
  dump(text);
}

void Output::error(std::string_view text) {
  // stdout and stderr are buffered apart; the flush keeps this message behind the lines printed
  // before it.
  std::fflush(stdout);
  print_line(stderr, "", text);
}

// Silenced by quiet_, unlike error and debug.
void Output::warning(std::string_view text) {
  if (quiet_) return;
  std::fflush(stdout);
  print_line(stderr, "warning: ", text);
}

void Output::debug(std::string_view text) {
  std::fflush(stdout);
  print_line(stderr, "debug: ", text);
}

namespace {

// A handler may destroy its neighbours: each one is looked up again before it hears the event.
void deliver_pointer(World& world, const std::vector<std::uint64_t>& ids, bool down) {
  // When the lookup gives null the cast gives null too, and that id is passed over.
  for (std::uint64_t id : ids)
    if (auto* b = dynamic_cast<Behaviour*>(world.component(id)))
      down ? b->on_pointer_down() : b->on_pointer_up();
}

// ---- Values as JSON (dump) ----

json number_json(float f) {
  // Six significant digits, as failures print them, rather than the float's binary tail.
  char buf[32];
  // Widened to double, 0.1f would be written as 0.10000000149011612; by way of "%g" it comes out
  // as 0.1.
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
  return std::stod(buf);
}

json value_json(const Value& v);

// With detailed set, one object is described in full and its children by name alone; without it
// the whole subtree is walked, but with names and active flags only.
json object_json(const Object& o, bool detailed) {
  json j;
  j["name"] = o.name();
  j["active"] = o.active_in_hierarchy();
  if (detailed) {
    j["tag"] = o.tag();
    j["position"] = value_json(o.transform().position());
    j["localEuler"] = value_json(o.transform().local_euler_angles());
    j["localScale"] = value_json(o.transform().local_scale());
    json components = json::array();
    for (const auto& c : o.components()) {
      json cj;
      cj["type"] = c->type_name();
      // A component without type info still shows its type name, just with no "fields" entry.
      if (const TypeInfo* t = c->type())
        for (const auto& f : t->fields) cj["fields"][f.name] = value_json(f.get(*c));
      components.push_back(std::move(cj));
    }
    j["components"] = std::move(components);
  }
  json children = json::array();
  for (std::size_t i = 0; i < o.child_count(); ++i)
    children.push_back(detailed ? json(o.child(i)->name()) : object_json(*o.child(i), false));
  if (!children.empty()) j["children"] = std::move(children);
  return j;
}

// The JSON counterpart of format_value: vectors and colours become arrays of numbers and an object
// its path. A reference to nothing and an empty value both become null.
json value_json(const Value& v) {
  if (auto b = v.as<bool>()) return *b;
  if (auto i = v.as<int>()) return *i;
  if (auto f = v.as<float>()) return number_json(*f);
  if (auto s = v.as<std::string>()) return *s;
  if (auto x = v.as<Vec3>()) return {number_json(x->x), number_json(x->y), number_json(x->z)};
  if (auto c = v.as<Color>())
    return {number_json(c->r), number_json(c->g), number_json(c->b), number_json(c->a)};
  if (auto r = v.as<ObjRef>()) return r->get() ? json(r->get()->path()) : json(nullptr);
  if (auto l = v.as<ValueList>()) {
    json out = json::array();
    for (const auto& e : *l) out.push_back(value_json(e));
    return out;
  }
  return nullptr;
}

const std::pair<std::string_view, Compare> kCompares[] = {
    {"==", Compare::eq}, {"!=", Compare::ne}, {"<", Compare::lt},
    {"<=", Compare::le}, {">", Compare::gt},  {">=", Compare::ge},
};

// Joins the tokens with single spaces, so the spacing of the script line is not kept.
std::string words(const std::vector<Token>& tokens, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < tokens.size(); ++i) out += (i > from ? " " : "") + tokens[i].text;
  return out;
}

// ---- One session ----

class Session {
 public:
  // Takes over the world's report and time scale callbacks for as long as the session lives.
  // Options are read here once; a later frametime command changes only the session's own copy.
  Session(World& world, const std::filesystem::path& file, Store& store, const Options& options,
          Output& out, std::function<bool()> after_frame)
      : label_(file.string()),
        store_(store),
        world_(world),
        scenes_(world_.service<Scenes>()),
        input_(world_.service<Input>()),
        paths_(world_, store, scenes_),
        frame_time_(options.frame_time),
        on_screen_(options.on_screen),
        out_(out),
        after_frame_(std::move(after_frame)) {
    world_.on_report = [this](std::string_view text) { event(text); };
    world_.time().on_scale_changed = [this](float s) { event("time scale " + format_value(s)); };
  }

  // The callbacks hold "this", and the world may belong to the caller of play_session and live on,
  // so they must not stay behind.
  ~Session() {
    // The world's last destroys are no events of the session.
    world_.on_report = nullptr;
    world_.time().on_scale_changed = nullptr;
  }

  Status run(const std::vector<Line>& lines) {
    // The whole script is checked before anything runs, so an unknown command on the last line is
    // told before the first frame. Each line must hold at least one token, since tokens[0] is read
    // untested.
    for (const Line& line : lines)
      if (!check_verb(line)) return malformed(line.number);
    // An empty script opens scene 0 too; the emptiness test has to come before front().
    if (lines.empty() || lines.front().tokens[0].text != "load")
      if (!scenes_.open(0)) {
        out_.error(label_ + ": " + scene_failure("0"));
        return kMalformed;
      }
    for (const Line& line : lines) {
      // A play stopped by the caller is no failure of its own: the result tells of the lines run
      // so far.
      if (stopped_) break;
      // verb cannot give null here, because check_verb has passed every line.
      const Status s = (this->*verb(line)->handler)(line);
      if (s == kMalformed) return malformed(line.number);
      if (s == kFailed) failed_ = true;
    }
    return failed_ ? kFailed : kPassed;
  }

 private:
  using Handler = Status (Session::*)(const Line&);
  struct Verb {
    std::string_view name;
    // Neither count includes the command word.
    std::size_t min_args, max_args;
    Handler handler;
  };

  // The bounds are only the first check: touch, pad and place accept several forms, and their
  // handlers test the exact shape.
  static const std::vector<Verb>& verbs() {
    static const std::vector<Verb> table = {
        {"load", 1, 1, &Session::load},           {"frames", 1, 1, &Session::frames},
        {"seconds", 1, 1, &Session::seconds},     {"frametime", 1, 1, &Session::frametime},
        {"press", 1, 1, &Session::press},         {"down", 1, 1, &Session::pointer_event},
        {"up", 1, 1, &Session::pointer_event},    {"hold", 2, 2, &Session::hold},
        {"call", 2, 3, &Session::call},           {"key", 2, 2, &Session::key},
        {"pointer", 2, 2, &Session::pointer},     {"mouse", 2, 2, &Session::mouse},
        {"place", 2, 4, &Session::place},         {"set", 2, 2, &Session::set},
        {"unset", 1, 1, &Session::unset},         {"expect", 3, 3, &Session::expect},
        {"dump", 0, 1, &Session::dump},           {"echo", 0, 64, &Session::echo},
        {"autopilot", 1, 1, &Session::autopilot}, {"screen", 1, 1, &Session::screen},
        {"touch", 2, 4, &Session::touch},         {"pad", 1, 2, &Session::pad},
    };
    return table;
  }

  static const Verb* verb(const Line& line) {
    // A quoted word is no command, so "load" written in quotes is reported as unknown.
    for (const auto& v : verbs())
      if (line.tokens[0].text == v.name && !line.tokens[0].quoted) return &v;
    return nullptr;
  }

  bool check_verb(const Line& line) {
    const Verb* v = verb(line);
    if (!v) return bad("unknown command " + quote(line.tokens[0].text));
    const std::size_t n = line.tokens.size() - 1;
    if (n < v->min_args || n > v->max_args)
      return bad(quote(v->name) + " takes " +
                 (v->min_args == v->max_args
                      ? std::to_string(v->min_args)
                      : std::to_string(v->min_args) + " to " + std::to_string(v->max_args)) +
                 " argument(s), got " + std::to_string(n));
    return true;
  }

  // ---- helpers ----

  bool bad(std::string reason) {
    reason_ = std::move(reason);
    return false;
  }
  // run prints the reason through malformed, which adds the line number. A handler that returns
  // kMalformed must therefore have set reason_ first, here, through bad or through targets.
  Status malformed_because(std::string reason) {
    reason_ = std::move(reason);
    return kMalformed;
  }
  Status malformed(int line) {
    out_.error(label_ + ":" + std::to_string(line) + ": " + reason_);
    return kMalformed;
  }

  void event(std::string_view text) { out_.event(world_.time().now_precise(), text); }

  // False once the caller has stopped the play.
  bool step_frame() {
    if (stopped_) return false;
    world_.step(frame_time_);
    // The callback sees the world after the step, so the frame on which it returns false has
    // already been played.
    if (after_frame_ && !after_frame_()) stopped_ = true;
    return !stopped_;
  }

  // Lets the free functions press and pointer log with the session's clock. The result holds
  // "this" and must not outlive the session.
  Tell teller() {
    return [this](std::string_view text) { event(text); };
  }

  std::string scene_failure(const std::string& scene) const {
    std::string text = "scene " + scene + " failed to load";
    // Each error of the scene gets its own indented line, and shown keeps those line breaks when
    // the text is printed.
    for (const auto& e : scenes_.last_errors()) text += "\n  " + e.text();
    return text;
  }

  // A failed lookup leaves its text in reason_, so callers can return kMalformed straight away.
  Targets targets(const Token& token) {
    Targets t = paths_.target(token.text);
    if (!t.ok()) reason_ = t.error;
    return t;
  }

  // ---- commands ----

  // `load N` opens build index N; `load NAME` opens the scene file of that name.
  Status load(const Line& line) {
    const std::string& scene = line.tokens[1].text;
    // Text that parses as a count is taken as a build index, so it is not tried as a scene name.
    if (auto n = parse_count(scene)) {
      if (!Scenes::file_name(*n))
        return malformed_because("no scene with build index " + quote(scene));
      if (!scenes_.open(*n)) return malformed_because(scene_failure(scene));
      return kPassed;
    }
    // A file in the scene's place that is no regular file is refused as the scene is read.
    std::error_code ec;
    // The name is tested before a path is made from it. symlink_status does not follow links, so a
    // link to nothing counts as present and goes on to open, which reports the failure.
    if (!Scenes::is_scene_name(scene) ||
        !std::filesystem::exists(std::filesystem::symlink_status(scenes_.scene_file(scene), ec)))
      return malformed_because("no scene named " + quote(scene));
    if (!scenes_.open(scene)) return malformed_because(scene_failure(scene));
    return kPassed;
  }

  Status frames(const Line& line) {
    auto n = parse_count(line.tokens[1].text);
    if (!n) return malformed_because(quote(line.tokens[1].text) + " is not a frame count");
    // Too large a count is refused, not cut down to the limit.
    if (*n > kMaxFrames)
      return malformed_because(quote(line.tokens[1].text) +
                               " frames are more than a command runs (at most " +
                               std::to_string(kMaxFrames) + ")");
    // The loop condition does the work: step_frame plays one frame and turns false when the caller
    // stops the play. A count of 0 plays nothing and passes.
    for (int i = 0; i < *n && step_frame(); ++i) {
    }
    return kPassed;
  }

  Status seconds(const Line& line) {
    const std::string& text = line.tokens[1].text;
    const auto s = parse_number(text);
    if (auto problem = duration_problem(text, s); !problem.empty())
      return malformed_because(problem);
    // An empty problem text means that s holds a value, so it can be read here.
    run_seconds(*s);
    return kPassed;
  }

  // Why `text` is no duration a command may run, or empty: at most one simulated day, and no
  // more frames than one command runs at the current frame time.
  std::string duration_problem(const std::string& text, std::optional<float> s) const {
    if (!s || *s < 0) return quote(text) + " is not a duration";
    if (*s > kMaxSeconds)
      return quote(text) + " seconds are more than one simulated day (at most " +
             format_value(kMaxSeconds) + ")";
    // The limit moves with the frame time: 100 seconds are 5000 frames at 0.02 and twice as many
    // at 0.01.
    if (*s / frame_time_ > kMaxFrames)
      return quote(text) + " seconds at frame time " + format_value(frame_time_) +
             " are more than " + std::to_string(kMaxFrames) + " frames";
    return "";
  }

  // Rounds up to whole frames: 0.1 seconds at a frame time of 0.04 run three frames, with elapsed
  // going through 0, 0.04 and 0.08 and ending at 0.12. Without the 1e-6, a sum that lands just
  // short of the mark would cost one frame more. The unscaled clock sets the mark, so time.scale
  // does not change the number of frames.
  void run_seconds(float s) {
    const double until = world_.time().real() + static_cast<double>(s);
    // Whole frames until the unscaled clock reaches the mark (a hair of rounding forgiven).
    double elapsed = world_.time().real();
    while (elapsed + 1e-6 < until && step_frame()) elapsed += frame_time_;
  }

  Status frametime(const Line& line) {
    auto s = parse_frame_time(line.tokens[1].text);
    if (!s)
      return malformed_because(quote(line.tokens[1].text) + " is not a frame time (" +
                               format_value(kMinFrameTime) + " to " + format_value(kMaxFrameTime) +
                               " seconds)");
    // Holds for the frames from here on and for the limit in duration_problem.
    frame_time_ = *s;
    return kPassed;
  }

  Status press(const Line& line) {
    const Token& name = line.tokens[1];
    Targets t = targets(name);
    if (!t.ok()) return kMalformed;
    for (Object* o : t.objects) {
      // app::press returns without a word when there is no button, so that case has to be caught
      // here.
      if (!o->get<Button>()) return malformed_because(o->path() + " has no button");
      // The namespace is needed, since plain "press" would name this member function.
      app::press(*o, name.text, teller());
    }
    return kPassed;
  }

  // Serves both words; the table sends only "down" and "up" here.
  Status pointer_event(const Line& line) {
    return send_pointer(line.tokens[0].text == "down", line.tokens[1]);
  }

  // Pointer down on TARGET, SECONDS of frames, pointer up: a pedal held for a while.
  Status hold(const Line& line) {
    // The duration is checked before the pointer goes down, so a bad number does not leave the
    // control held.
    const auto s = parse_number(line.tokens[2].text);
    if (auto problem = duration_problem(line.tokens[2].text, s); !problem.empty())
      return malformed_because(problem);
    if (const Status st = send_pointer(true, line.tokens[1]); st != kPassed) return st;
    run_seconds(*s);
    // The target is looked up again after the frames, so the release goes to whatever bears the
    // name by then. If nothing does, the line is malformed.
    return send_pointer(false, line.tokens[1]);
  }

  Status send_pointer(bool down, const Token& name) {
    const std::string verb = down ? "down" : "up";
    Targets t = targets(name);
    if (!t.ok()) return kMalformed;
    // A plain name: app::pointer picks the enabled behaviours of the first object. For "@Class"
    // the event goes to the behaviours of that class and not to others on the same object.
    if (t.behaviours.empty()) {
      app::pointer(*t.objects.front(), down, name.text, teller());
      return kPassed;
    }
    std::vector<std::uint64_t> ids;
    for (Behaviour* b : t.behaviours) ids.push_back(b->id());
    // Logged before the delivery, so whatever the handlers report follows it.
    event(verb + " " + name.text);
    deliver_pointer(world_, ids, down);
    return kPassed;
  }

  // Empty text means that the argument fits. An int will do where a real is wanted, but a float is
  // refused where an int is.
  static std::string arg_problem(const OpInfo& op, const std::optional<Value>& arg) {
    if (op.arg == ArgKind::none) return arg ? "takes no argument" : "";
    if (!arg) return "needs an argument";
    if (op.arg == ArgKind::integer && !arg->is<int>()) return "takes an int";
    if (op.arg == ArgKind::real && !arg->is<int>() && !arg->is<float>()) return "takes a number";
    if (op.arg == ArgKind::text && !arg->is<std::string>()) return "takes a quoted string";
    return "";
  }

  Status call(const Line& line) {
    const Token& name = line.tokens[1];
    const std::string& operation = line.tokens[2].text;
    std::optional<Value> arg;
    if (line.tokens.size() > 3) {
      arg = parse_argument(line.tokens[3]);
      if (!arg)
        return malformed_because(quote(line.tokens[3].text) +
                                 " is not an int, a float or a quoted string");
    }
    Targets t = targets(name);
    if (!t.ok()) return kMalformed;
    // Every receiver is checked before anything runs.
    std::vector<std::uint64_t> receivers;
    // Gives false only for an argument that does not fit. A component that lacks the operation is
    // passed over, and every one that has it becomes a receiver.
    auto consider = [&](Component& c) {
      const OpInfo* op = c.type() ? c.type()->op(operation) : nullptr;
      if (!op) return true;
      if (auto problem = arg_problem(*op, arg); !problem.empty())
        return bad(c.type_name() + "." + operation + " " + problem);
      receivers.push_back(c.id());
      return true;
    };
    if (!t.behaviours.empty()) {
      for (Behaviour* b : t.behaviours)
        if (!consider(*b)) return kMalformed;
    } else {
      // A plain name offers all components of the first object, not its behaviours alone, and asks
      // for no enabled flag.
      for (const auto& c : t.objects.front()->components())
        if (!consider(*c)) return kMalformed;
    }
    if (receivers.empty())
      return malformed_because("no operation " + quote(operation) + " on " + name.text);
    event("call " + name.text + " " + operation + (arg ? " " + format_value(*arg) : ""));
    // An earlier call may destroy a later receiver, so each is looked up by its id just before its
    // turn.
    for (std::uint64_t id : receivers)
      if (Component* c = world_.component(id))
        c->type()->op(operation)->call(*c, arg.value_or(Value{}));
    return kPassed;
  }

  // `autopilot on` puts the player's vehicle in the hands of its autopilot (the driver of its
  // kind), along the current level's "Route" (its children in order), driving through the
  // controls a player would use. `autopilot off` lets go of them.
  Status autopilot(const Line& line) {
    const std::string& mode = line.tokens[1].text;
    if (mode != "on" && mode != "off") return malformed_because("'autopilot' takes on or off");
    platform::Autopilot* driver = player_autopilot();
    if (!driver) return autopilot_failed(line, "no active vehicle tagged Player with an AI driver");
    // Letting go needs no route, so it is settled before one is looked up.
    if (mode == "off") {
      driver->disengage();
      event("autopilot off");
      return kPassed;
    }
    // The level number comes from a record: level 3 drives along "/Level3/Route".
    const std::string route_path = "/Level" + std::to_string(current_level()) + "/Route";
    Object* route = world_.find_path(route_path);
    if (!route || route->child_count() == 0)
      return autopilot_failed(line, "no waypoints under " + route_path);
    std::vector<platform::ObjRef> waypoints;
    for (std::size_t i = 0; i < route->child_count(); ++i)
      if (Object* w = route->child(i)) waypoints.emplace_back(w);
    event("autopilot on along " + route_path);
    driver->engage(waypoints);
    return kPassed;
  }

  // A play that cannot be driven fails like an expectation, and the session goes on.
  Status autopilot_failed(const Line& line, const std::string& why) {
    // Prints its own complete message and leaves reason_ alone, because run prints that only for
    // malformed lines.
    out_.failure(label_ + ":" + std::to_string(line.number) + ": autopilot: " + why);
    return kFailed;
  }

  // Gives 0 when the record field does not exist or holds no int, and the route is then sought
  // under "/Level0".
  int current_level() const {
    const RecordField* f = Records::instance().find("state", "i_CurrentLevel");
    if (!f) return 0;
    const Value v = f->get(world_);
    const int* level = v.as<int>();
    return level ? *level : 0;
  }

  // The autopilot of the player's vehicle: on the first active object tagged "Player" or an
  // active object below it (the vehicle root holds a vehicle per kind, the level's one active).
  platform::Autopilot* player_autopilot() const {
    // Used as a stack and taken from the back, so later siblings are visited before earlier ones.
    // That matters only when several active objects carry the tag.
    std::vector<Object*> open = world_.roots();
    while (!open.empty()) {
      Object* o = open.back();
      open.pop_back();
      if (!o || !o->active_in_hierarchy()) continue;
      // A tagged object without a driver does not end the search; its children are still pushed.
      if (o->tag() == "Player")
        if (platform::Autopilot* driver = autopilot_below(*o)) return driver;
      for (std::size_t i = 0; i < o->child_count(); ++i) open.push_back(o->child(i));
    }
    return nullptr;
  }

  // Goes depth first in child order and skips inactive branches, so a vehicle that is switched off
  // is not chosen. The object itself is asked before its children.
  static platform::Autopilot* autopilot_below(Object& o) {
    if (!o.active_in_hierarchy()) return nullptr;
    if (platform::Autopilot* driver = platform::autopilot_of(o)) return driver;
    for (std::size_t i = 0; i < o.child_count(); ++i)
      if (Object* child = o.child(i))
        if (platform::Autopilot* driver = autopilot_below(*child)) return driver;
    return nullptr;
  }

  Status key(const Line& line) {
    const std::string& edge = line.tokens[1].text;
    if (edge != "down" && edge != "up") return malformed_because("'key' takes down or up");
    std::string name = line.tokens[2].text;
    // Upper and lower case in the script mean the same key. The cast is needed because tolower is
    // undefined for negative char values.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!Input::is_key_name(name))
      return malformed_because("unknown key " + quote(line.tokens[2].text) +
                               " (keys: " + Input::key_names() + ")");
    input_.feed_key(name, edge == "down");
    return kPassed;
  }

  Status pointer(const Line& line) {
    auto x = parse_number(line.tokens[1].text);
    auto y = parse_number(line.tokens[2].text);
    if (!x || !y) return malformed_because("'pointer' takes two numbers (pixels)");
    input_.feed_pointer(*x, *y);
    return kPassed;
  }

  Status mouse(const Line& line) {
    const std::string& edge = line.tokens[1].text;
    auto b = parse_count(line.tokens[2].text);
    if ((edge != "down" && edge != "up") || !b)
      return malformed_because("'mouse' takes down or up and a button number");
    input_.feed_mouse_button(*b, edge == "down");
    return kPassed;
  }

  // `touch down ID X Y`, `touch move ID X Y`, `touch up ID`: a finger on the screen, at pixels
  // from its bottom-left corner, as the pointer's.
  Status touch(const Line& line) {
    const std::string& edge = line.tokens[1].text;
    const auto finger = line.tokens.size() > 2 ? parse_count(line.tokens[2].text) : std::nullopt;
    const bool lifts = edge == "up";
    // The token counts include the command word: "touch up 1" has 3 and "touch move 1 40 60" has
    // 5. Past this test tokens 3 and 4 exist for every form but up.
    if ((edge != "down" && edge != "move" && !lifts) || !finger ||
        line.tokens.size() != (lifts ? 3u : 5u))
      return malformed_because(
          "'touch' takes down ID X Y, move ID X Y or up ID (ID a whole number, X Y pixels)");
    if (lifts) {
      input_.lift_finger(*finger);
      return kPassed;
    }
    auto x = parse_number(line.tokens[3].text);
    auto y = parse_number(line.tokens[4].text);
    if (!x || !y) return malformed_because("'touch " + edge + "' takes two numbers (pixels)");
    input_.feed_touch(*finger, edge == "down" ? Input::Touch::down : Input::Touch::move, *x, *y);
    return kPassed;
  }

  // `pad BUTTON down|up`, `pad AXIS VALUE` (sticks -1 to 1, triggers 0 to 1), `pad unplug`.
  Status pad(const Line& line) {
    const std::string& name = line.tokens[1].text;
    // A single argument can only be unplug; a button or an axis needs its second word.
    if (line.tokens.size() == 2) {
      if (name != "unplug")
        return malformed_because("'pad' takes unplug, BUTTON down|up or AXIS VALUE");
      input_.release_pad();
      return kPassed;
    }
    const std::string& value = line.tokens[2].text;
    // The name decides how the second word is read: down or up for a button, a number for an axis.
    if (Input::is_pad_button(name)) {
      if (value != "down" && value != "up")
        return malformed_because("'pad " + name + "' takes down or up");
      input_.feed_pad_button(name, value == "down");
      return kPassed;
    }
    if (!Input::is_pad_axis(name))
      return malformed_because("unknown gamepad button or axis '" + name + "'");
    const auto v = parse_number(value);
    // A value out of range is refused, not clamped.
    if (!v || *v < -1 || *v > 1)
      return malformed_because("'pad " + name + "' takes a number from -1 to 1");
    input_.feed_pad_axis(name, *v);
    return kPassed;
  }

  Status place(const Line& line) {
    Targets t = targets(line.tokens[1]);
    if (!t.ok()) return kMalformed;
    Vec3 at;
    // "place A at B" has four tokens and "place A 1 2 3" has five. A line with three passes the
    // table's bounds and is refused in the last branch.
    if (line.tokens[2].text == "at" && line.tokens.size() == 4) {
      Targets other = targets(line.tokens[3]);
      if (!other.ok()) return kMalformed;
      // The position is copied once, so the placed object does not follow the other one
      // afterwards.
      at = other.objects.front()->transform().position();
    } else if (line.tokens.size() == 5) {
      auto x = parse_number(line.tokens[2].text), y = parse_number(line.tokens[3].text),
           z = parse_number(line.tokens[4].text);
      if (!x || !y || !z) return malformed_because("'place' takes three numbers or 'at OBJECT'");
      at = {*x, *y, *z};
    } else {
      return malformed_because("'place' takes three numbers or 'at OBJECT'");
    }
    // When "@Class" names several objects, only the first is moved.
    t.objects.front()->transform().set_position(at);
    return kPassed;
  }

  Status set(const Line& line) {
    const std::string& path = line.tokens[1].text;
    auto value = parse_literal(line.tokens[2]);
    if (!value) return malformed_because(quote(line.tokens[2].text) + " is not a value");
    Resolved r = paths_.resolve(path);
    if (!r.ok()) return malformed_because(r.error);
    if (!r.slot.set) return malformed_because(path + " cannot be set");
    // The setter behind time.scale accepts any number, so the range is kept here. Written as the
    // negation of a range test, the condition also refuses a NaN, for which both comparisons are
    // false.
    if (path == "time.scale" && (value->is<int>() || value->is<float>()) &&
        !(value->number() >= 0 && value->number() <= kMaxTimeScale))
      return malformed_because("time.scale takes 0 to " + format_value(kMaxTimeScale) + ", got " +
                               format_value(*value));
    if (!r.slot.set(*value)) {
      // The store can say why it refused a write; other setters only return false, so their
      // message just names the value.
      if (path.starts_with("store.") && !store_.refusal().empty())
        return malformed_because(path + " = " + format_value(*value) +
                                 " not written: " + store_.refusal());
      return malformed_because(path + " does not take " + format_value(*value));
    }
    return kPassed;
  }

  Status unset(const Line& line) {
    const std::string& path = line.tokens[1].text;
    // 6 is the length of "store.", so an empty key is refused. For what passes, resolve gives a
    // store slot with a setter, which is why neither is tested below.
    if (!path.starts_with("store.") || path.size() == 6)
      return malformed_because("'unset' takes store.KEY");
    // The store slot takes an empty value as a request to delete the key.
    if (!paths_.resolve(path).slot.set(Value{}))
      return malformed_because(path + " not deleted: " + store_.refusal());
    return kPassed;
  }

  Status expect(const Line& line) {
    const std::string& path = line.tokens[1].text;
    const std::string& op_text = line.tokens[2].text;
    const Compare* op = nullptr;
    // Bound by reference, because op keeps the address of c, which has to lie in the table and not
    // in a copy made for one round.
    for (const auto& [text, c] : kCompares)
      if (op_text == text) op = &c;
    if (!op) return malformed_because(quote(op_text) + " is not one of == != < <= > >=");
    auto want = parse_literal(line.tokens[3]);
    if (!want) return malformed_because(quote(line.tokens[3].text) + " is not a value");
    // compare would answer false to any order against absent, so such a line is told as malformed
    // and not as a failed expectation.
    if (want->empty() && *op != Compare::eq && *op != Compare::ne)
      return malformed_because("absent compares only with == or !=");
    Resolved r = paths_.resolve(path);
    if (!r.ok()) return malformed_because(r.error);
    const Value actual = r.slot.get();
    if (compare(actual, *op, *want)) return kPassed;
    // The expected value is shown as the script wrote it, quotes included, so the text "3" and the
    // number 3 can be told apart in the message.
    const std::string written = line.tokens[3].quoted ? "\"" + printable(line.tokens[3].text) + "\""
                                                      : printable(line.tokens[3].text);
    out_.failure(label_ + ":" + std::to_string(line.number) + ": expected " + path + " " + op_text +
                 " " + written + ", got " + format_value(actual));
    return kFailed;
  }

  Status dump(const Line& line) {
    if (line.tokens.size() == 1) {
      // The full dump is indented by two spaces a level, while a single path below is printed on
      // one line.
      out_.dump(everything().dump(2));
      return kPassed;
    }
    const std::string& path = line.tokens[1].text;
    Resolved r = paths_.resolve(path);
    if (!r.ok()) return malformed_because(r.error);
    const Value v = r.slot.get();
    const auto* ref = v.as<ObjRef>();
    // A path that leads to a live object prints that object in detail, where value_json would give
    // only its path.
    const json j = ref && ref->get() ? object_json(*ref->get(), true) : value_json(v);
    out_.dump(path + " = " + j.dump());
    return kPassed;
  }

  // json is the ordered kind here, so the keys come out in the order in which they are written
  // below.
  json everything() {
    json j;
    j["scene"] = scenes_.loaded_index();
    j["frame"] = world_.frame();
    j["time"] = {{"now", number_json(world_.time().now())},
                 {"real", number_json(world_.time().real())},
                 {"scale", number_json(world_.time().scale())}};
    for (const auto& name : Records::instance().names())
      if (const auto* fields = Records::instance().fields(name))
        for (const auto& f : *fields) j["records"][name][f.name] = value_json(f.get(world_));
    // Made an object from the start, so that an empty store shows as {} and not as null; the
    // counts and the object list are treated alike.
    json store = json::object();
    for (const auto& [key, value] : store_.all()) store[key] = value_json(value);
    j["store"] = std::move(store);
    json counts = json::object();
    for (const auto& [event, n] : world_.counters()) counts[std::string(event)] = n;
    j["count"] = std::move(counts);
    json objects = json::array();
    for (Object* root : world_.roots()) objects.push_back(object_json(*root, false));
    j["objects"] = std::move(objects);
    return j;
  }

  Status echo(const Line& line) {
    out_.echo(words(line.tokens, 1));
    return kPassed;
  }

  Status screen(const Line& line) {
    const std::string& name = line.tokens[1].text;
    if (!Scenes::is_scene_name(name)) return malformed_because("a screen is named by a plain word");
    // Without a callback the mark does nothing, so a script with screen lines also plays as an
    // ordinary session. The name is checked either way.
    if (on_screen_) on_screen_(world_, name);
    return kPassed;
  }

  std::string label_;
  Store& store_;
  // Members are initialised in the order of these declarations, so world_ and store_ must stay
  // above scenes_, input_ and paths_, which are built from them.
  World& world_;
  Scenes& scenes_;
  Input& input_;
  PathResolver paths_;
  float frame_time_;
  std::function<void(World&, const std::string&)> on_screen_;
  Output& out_;
  std::function<bool()> after_frame_;
  // Why the present line is malformed; set before kMalformed is returned and printed by malformed.
  std::string reason_;
  bool failed_ = false;
  bool stopped_ = false;
};

}  // namespace

// The two cases differ in what becomes of a file that is no store: refuse for the one named in the
// options, keep_aside for the fallback.
std::unique_ptr<Store> open_store(const Options& options, const std::filesystem::path& fallback) {
  if (options.store) return std::make_unique<Store>(*options.store, Store::NotAStore::refuse);
  return std::make_unique<Store>(fallback, Store::NotAStore::keep_aside);
}

// Has to run before a scene opens, as the content directory and the name set for build index 1
// decide which file is read. Empty options leave the world's own settings in place.
void prepare_world(World& world, Store& store, const Options& options) {
  world.random().seed(options.seed);
  world.service<Prefs>().attach(store);
  auto& scenes = world.service<Scenes>();
  if (!options.content.empty()) {
    scenes.set_content_dir(options.content);
    world.service<Navigation>().baked_dir = options.content / "nav";
  }
  if (!options.selection_scene.empty()) scenes.set_build_scene_name(1, options.selection_scene);
}

void press(Object& object, std::string_view name, const Tell& tell) {
  const std::string label = "press " + std::string(name);
  Button* b = object.get<Button>();
  // Session::press has reported this case before it calls here.
  if (!b) return;
  if (!object.active_in_hierarchy())
    tell(label + " ignored: " + object.path() + " is inactive");
  else if (!b->enabled())
    tell(label + " ignored: its button is disabled");
  else {
    // Told before the click, so the events the click raises follow it in the log. The object is
    // not touched afterwards, since the click may destroy it.
    tell(label + (b->operation.empty() ? "" : " -> " + b->operation));
    b->click();
  }
}

void pointer(Object& object, bool down, std::string_view name, const Tell& tell) {
  const std::string label = std::string(down ? "down " : "up ") + std::string(name);
  if (!object.active_in_hierarchy()) {
    tell(label + " ignored: " + object.path() + " is inactive");
    return;
  }
  std::vector<std::uint64_t> ids;
  // Disabled behaviours are left out as the list is made. Ids are kept because one handler may
  // destroy the component of the next.
  for (auto* b : object.get_all<Behaviour>())
    if (b->enabled()) ids.push_back(b->id());
  // Told even when the object has no enabled behaviour to hear the event.
  tell(label);
  deliver_pointer(object.world(), ids, down);
}

// Each session gets a world of its own, so between two sessions only the store carries over. The
// nullptr makes an empty after_frame, so the play is not stopped from outside.
Status run_session(const std::filesystem::path& file, Store& store, const Options& options,
                   Output& out) {
  World world;
  prepare_world(world, store, options);
  return play_session(world, file, store, options, out, nullptr);
}

Status play_session(World& world, const std::filesystem::path& file, Store& store,
                    const Options& options, Output& out, std::function<bool()> after_frame) {
  std::string problem;
  // The script is read and split before the world is touched, so an unreadable file or a bad line
  // leaves the world as it was.
  const auto text = read_bounded_file(file, kMaxScriptBytes, problem);
  if (!text) {
    out.error(file.string() + ": " + problem);
    return kMalformed;
  }
  std::string error;
  int error_line = 0;
  const std::vector<Line> lines = split_script(*text, error, error_line);
  if (!error.empty()) {
    out.error(file.string() + ":" + std::to_string(error_line) + ": " + error);
    return kMalformed;
  }
  // Destroyed on return, which takes the session's callbacks off the caller's world.
  Session session(world, file, store, options, out, std::move(after_frame));
  return session.run(lines);
}

}  // namespace app
