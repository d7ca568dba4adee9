#include "player/world_view.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/lighting.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "platform/vehicles/water.h"

namespace player {

using namespace platform;

namespace {

Color times(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

Mat4 object_matrix(const Object& o) {
  const Transform& t = o.transform();
  return Mat4::trs(t.position(), t.rotation(), t.lossy_scale());
}

// Unit shapes reach this far from their centre at scale 1 (half the cube's diagonal).
constexpr float kUnitReach = 0.87f;
// Models are authored at the size of what they replace; their parts reach about this far.
constexpr float kModelReach = 5;
// A static box at least this wide and long (m^2), and this thin, is a course's ground.
constexpr float kGroundArea = 400;
constexpr float kGroundHeight = 4;
// Metres a road runs on behind its route's first point and past its last.
constexpr float kRoadLeadIn = 30;
constexpr float kRoadRunOut = 10;

float column_length(const Mat4& m, int c) {
  return std::sqrt(m.m[c * 4] * m.m[c * 4] + m.m[c * 4 + 1] * m.m[c * 4 + 1] +
                   m.m[c * 4 + 2] * m.m[c * 4 + 2]);
}

void place_bounds(Solid& s, float reach) {
  s.centre = {s.model.m[12], s.model.m[13], s.model.m[14]};
  s.radius = reach * std::max({column_length(s.model, 0), column_length(s.model, 1),
                               column_length(s.model, 2)});
}

// A box of a course's ground: wide, long and thin, on an object that nothing moves.
bool is_ground(const Object& o, const Mat4& m) {
  if (o.get<RigidBody>()) return false;
  const float x = column_length(m, 0), y = column_length(m, 1), z = column_length(m, 2);
  return x * z >= kGroundArea && y <= kGroundHeight;
}

void add_collider_shapes(const Object& o, const Mat4& model, Color color, std::vector<Solid>& out) {
  for (const auto* c : o.get_all<Collider>()) {
    if (!c->enabled() || c->is_trigger()) continue;
    Solid s;
    s.color = color;
    const Mat4 at = model * Mat4::translation(c->center);
    if (auto* box = dynamic_cast<const BoxCollider*>(c)) {
      s.model = at * Mat4::scaling(box->size);
      if (is_ground(o, s.model)) {
        s.surface = Surface::ground;
        s.casts_shadow = false;
      }
    } else if (auto* sphere = dynamic_cast<const SphereCollider*>(c)) {
      s.shape = Shape::sphere;
      s.model = at * Mat4::scaling(Vec3::one() * (2 * sphere->radius));
    } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(c)) {
      s.shape = Shape::cylinder;
      const Quat turn = capsule->direction == 0   ? Quat::euler(0, 0, 90)
                        : capsule->direction == 2 ? Quat::euler(90, 0, 0)
                                                  : Quat::identity();
      const float d = 2 * capsule->radius;
      s.model = at * Mat4::rotation(turn) * Mat4::scaling({d, capsule->height, d});
    } else if (dynamic_cast<const MeshCollider*>(c)) {
      const Mesh* mesh = o.get<Mesh>();
      if (!mesh) continue;
      s.shape = Shape::mesh;
      s.mesh = mesh->id();
      s.model = model;
    } else {
      continue;
    }
    place_bounds(s, kUnitReach);
    out.push_back(s);
  }
}

// Whether the object's colliders are all triggers or sensors: volumes, never drawn as shapes.
bool only_volumes(const Object& o) {
  const auto colliders = o.get_all<Collider>();
  return !colliders.empty() &&
         std::all_of(colliders.begin(), colliders.end(),
                     [](const Collider* c) { return !c->enabled() || c->is_trigger(); });
}

Shape shape_named(const std::string& name) {
  static const std::pair<const char*, Shape> kShapes[] = {
      {"sphere", Shape::sphere}, {"cylinder", Shape::cylinder}, {"plane", Shape::plane}};
  for (const auto& [n, shape] : kShapes)
    if (name == n) return shape;
  return Shape::box;
}

// The renderer's colour through its material: its own copy when the game made one, else the
// shared asset of its first slot.
const Material* material_of(const Object& o, const Renderer& r) {
  if (const Material* own = r.own_material()) return own;
  if (r.materials.empty()) return nullptr;
  const Materials* assets = o.world().find_service<Materials>();
  return assets ? assets->find(r.materials.front()) : nullptr;
}

// The vehicle kit driving the object's wheels, steering and rider.
PartMotion motion_of(const Object& o) {
  PartMotion m;
  if (const CarController* car = o.get<CarController>(); car && car->enabled()) {
    m.vehicle = car->id();
    m.speed = car->current_speed / 3.6f;
    m.wheel_radius = car->wheel_radius;
    m.steer = car->steer_angle;
  } else if (const MotorbikeController* bike = o.get<MotorbikeController>();
             bike && bike->enabled()) {
    m.vehicle = bike->id();
    m.speed = bike->current_speed / 3.6f;
    m.wheel_radius = bike->wheel_radius;
    m.steer = bike->steering * bike->max_steer_angle;
    m.lean = bike->lean;
  }
  return m;
}

void add_solid(const Object& o, const Renderer& r, std::vector<Solid>& out) {
  const Mat4 model = object_matrix(o);
  const std::size_t before = out.size();
  const Material* material = material_of(o, r);
  const Color color = material ? times(material->color, r.color) : r.color;
  if (!r.model.empty() && r.fit_colliders) {
    for (const auto* c : o.get_all<Collider>()) {
      const auto* box = dynamic_cast<const BoxCollider*>(c);
      if (!box || !box->enabled() || box->is_trigger()) continue;
      Solid s;
      s.color = color;
      s.model = model * Mat4::translation(box->center) * Mat4::scaling(box->size);
      s.model_name = r.model;
      place_bounds(s, kUnitReach);
      out.push_back(s);
    }
  } else if (!r.model.empty()) {
    Solid s;
    s.color = color;
    s.model = model;
    s.model_name = r.model;
    s.motion = motion_of(o);
    place_bounds(s, kModelReach);
    out.push_back(s);
  } else {
    add_collider_shapes(o, model, color, out);
    // Triggers and sensors show only through a model their renderer names.
    if (out.size() == before && !only_volumes(o)) {
      Solid s;
      s.color = color;
      s.model = model;
      if (const Mesh* mesh = o.get<Mesh>(); mesh && !mesh->triangles.empty()) {
        s.shape = Shape::mesh;
        s.mesh = mesh->id();
      } else {
        s.shape = shape_named(r.mesh);
      }
      place_bounds(s, kUnitReach);
      out.push_back(s);
    }
  }
  if (material && !material->get_texture("_MainTex").empty()) {
    const Vec3 offset = material->get_texture_offset("_MainTex");
    for (std::size_t i = before; i < out.size(); ++i) {
      out[i].textured = true;
      out[i].offset_x = offset.x;
      out[i].offset_y = offset.y;
    }
  }
}

// The ground's top under a point: the highest ground box whose area holds it, below the point.
float ground_height(const std::vector<Solid>& solids, Vec3 p) {
  float best = p.y - 0.5f;
  bool found = false;
  for (const Solid& s : solids) {
    if (s.surface != Surface::ground) continue;
    const Vec3 c = s.centre;
    const float hx = column_length(s.model, 0) / 2, hy = column_length(s.model, 1) / 2,
                hz = column_length(s.model, 2) / 2;
    const float top = c.y + hy;
    if (std::abs(p.x - c.x) > hx || std::abs(p.z - c.z) > hz || top > p.y + 1) continue;
    if (!found || top > best) best = top;
    found = true;
  }
  return best;
}

// Particles look like what their system is named for: fire, explosions, splashes or (any other
// name) smoke.
struct ParticleLook {
  const char* word;
  Color color;
  float size, gravity;
};
constexpr ParticleLook kParticleLooks[] = {
    {"fire", {1, 0.55f, 0.15f, 0.85f}, 0.8f, -1},
    {"flame", {1, 0.55f, 0.15f, 0.85f}, 0.8f, -1},
    {"blast", {1, 0.7f, 0.25f, 0.9f}, 1.6f, 0},
    {"explo", {1, 0.7f, 0.25f, 0.9f}, 1.6f, 0},
    {"splash", {0.85f, 0.92f, 1, 0.8f}, 0.6f, 9.8f},
    {"water", {0.85f, 0.92f, 1, 0.8f}, 0.6f, 9.8f},
    {"spark", {1, 0.9f, 0.4f, 1}, 0.25f, 9.8f},
    {"dust", {0.7f, 0.62f, 0.5f, 0.6f}, 1.2f, -0.3f},
};

std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void look_of_particles(const std::string& name, Emitter& e) {
  const std::string n = lower_case(name);
  for (const ParticleLook& look : kParticleLooks)
    if (n.find(look.word) != std::string::npos) {
      e.color = look.color;
      e.size = look.size;
      e.gravity = look.gravity;
      return;
    }
  e.color = {0.55f, 0.55f, 0.55f, 0.6f};  // smoke rises slowly
  e.size = 1.2f;
  e.gravity = -0.5f;
}

// A road through the object's children in order; set on the ground once the solids are in.
void add_road(const Object& o, const Renderer& r, Frame& frame) {
  Road road;
  road.id = r.id();
  road.width = r.road_width;
  for (std::size_t i = 0; i < o.child_count(); ++i)
    road.points.push_back(o.child(i)->transform().position());
  if (road.points.size() < 2) return;
  // A route starts ahead of the vehicle and ends on the finish: the road runs on past both.
  const auto beyond = [](Vec3 end, Vec3 before, float length) {
    const Vec3 way = end - before;
    return way.magnitude() > 1e-3f ? end + way.normalized() * length : end;
  };
  const std::size_t n = road.points.size();
  const Vec3 start = beyond(road.points[0], road.points[1], kRoadLeadIn);
  road.points.push_back(beyond(road.points[n - 1], road.points[n - 2], kRoadRunOut));
  road.points.insert(road.points.begin(), start);
  frame.roads.push_back(std::move(road));
}

// A water plane: a surface at its object's height over its size (a size of 0 is water
// without end, drawn out to the horizon).
void add_water(const Object& o, const WaterPlane& w, Frame& frame) {
  Water water;
  water.centre = o.transform().position();
  if (w.size.x > 0) water.half_x = w.size.x / 2;
  if (w.size.z > 0) water.half_z = w.size.z / 2;
  frame.waters.push_back(water);
}

void add_wake(const Object& o, const CarController& car, Frame& frame) {
  Wake wake;
  wake.position = o.transform().position();
  wake.forward = o.transform().forward();
  wake.speed = car.current_speed / 3.6f;
  if (const BoxCollider* hull = o.get<BoxCollider>()) wake.length = hull->size.z;
  frame.wakes.push_back(wake);
}

void add_emitter(const Object& o, const ParticleSystem& p, Frame& frame) {
  Emitter e;
  e.id = p.id();
  e.position = o.transform().position();
  e.direction = o.transform().forward();
  e.playing = p.is_playing() && o.active_in_hierarchy();
  e.start_speed = p.start_speed;
  e.start_lifetime = p.start_lifetime;
  look_of_particles(o.name(), e);
  frame.emitters.push_back(e);
}

}  // namespace

void add_world_object(const Object& o, Frame& frame) {
  if (const Light* l = o.get<Light>(); l && l->enabled()) {
    LightSource out_light;
    out_light.direction = o.transform().forward();
    out_light.color = l->color;
    out_light.intensity = l->intensity;
    frame.lights.push_back(out_light);
  }
  if (const Renderer* r = o.get<Renderer>(); r && r->enabled()) {
    if (r->road_width > 0)
      add_road(o, *r, frame);
    else
      add_solid(o, *r, frame.solids);
  }
  if (const WaterPlane* w = o.get<WaterPlane>(); w && w->enabled()) add_water(o, *w, frame);
  if (const CarController* car = o.get<CarController>(); car && car->enabled() && car->vessel)
    add_wake(o, *car, frame);
  if (const ParticleSystem* p = o.get<ParticleSystem>(); p && p->enabled())
    add_emitter(o, *p, frame);
}

void finish_world(Frame& frame) {
  for (Road& road : frame.roads)
    for (Vec3& p : road.points) p.y = ground_height(frame.solids, p);
}

}  // namespace player
