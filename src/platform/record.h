#pragma once
// Named records of plain fields that live outside the scene (the game's shared state record):
// readable and writable by name from session scripts and the inspector ("state.timer").

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value.h"

namespace platform {

struct RecordField {
  std::string name;
  Kind kind = Kind::none;
  std::function<Value()> get;
  std::function<bool(const Value&)> set;
};

class Records {
 public:
  static Records& instance();

  // Adds a field to the record `record`, bound to a variable that lives as long as the process.
  template <class T>
  void add(const std::string& record, std::string field, T* variable) {
    RecordField f;
    f.name = std::move(field);
    f.kind = Codec<T>::kind;
    f.get = [variable] { return Codec<T>::to(*variable); };
    f.set = [variable](const Value& v) { return Codec<T>::from(v, *variable); };
    records_[record].push_back(std::move(f));
  }

  // A record created on first use: `make` runs (once) when the record is first looked up.
  void set_maker(const std::string& record, std::function<void()> make);

  const RecordField* find(std::string_view record, std::string_view field) const;
  const std::vector<RecordField>* fields(std::string_view record) const;
  std::vector<std::string> names() const;

 private:
  void make(std::string_view record) const;

  std::map<std::string, std::vector<RecordField>, std::less<>> records_;
  mutable std::map<std::string, std::function<void()>, std::less<>> makers_;
};

}  // namespace platform
