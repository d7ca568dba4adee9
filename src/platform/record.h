#pragma once
// Named records of plain fields that live outside the scene (the game's state record, the screen,
// the audio pause): readable and writable by name from session scripts and the inspector
// ("state.timer"). The registry knows each field's accessor only; the values belong to a world
// (one run), so two worlds never see each other's records.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/value.h"

namespace platform {

class World;

struct RecordField {
  std::string name;
  Kind kind = Kind::none;
  std::function<Value(World&)> get;
  std::function<bool(World&, const Value&)> set;
};

class Records {
 public:
  // The one table of record shapes, filled by static registrations before main.
  static Records& instance();

  // Adds a field to record `record`: `variable(world)` is the field's variable in that run.
  template <class Access>
  void add(const std::string& record, std::string field, Access variable) {
    using T = std::remove_cvref_t<decltype(variable(std::declval<World&>()))>;
    RecordField f;
    f.name = std::move(field);
    f.kind = Codec<T>::kind;
    f.get = [variable](World& w) { return Codec<T>::to(variable(w)); };
    f.set = [variable](World& w, const Value& v) { return Codec<T>::from(v, variable(w)); };
    records_[record].push_back(std::move(f));
  }

  // Adds a field read by `get(world)` and written by `set(world, value)`, for a field whose
  // changes must go through its owner.
  template <class Get, class Set>
  void add(const std::string& record, std::string field, Get get, Set set) {
    using T = std::remove_cvref_t<decltype(get(std::declval<World&>()))>;
    RecordField f;
    f.name = std::move(field);
    f.kind = Codec<T>::kind;
    f.get = [get](World& w) { return Codec<T>::to(get(w)); };
    f.set = [set](World& w, const Value& v) {
      T value{};
      if (!Codec<T>::from(v, value)) return false;
      set(w, value);
      return true;
    };
    records_[record].push_back(std::move(f));
  }

  const RecordField* find(std::string_view record, std::string_view field) const;
  const std::vector<RecordField>* fields(std::string_view record) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, std::vector<RecordField>, std::less<>> records_;
};

}  // namespace platform
