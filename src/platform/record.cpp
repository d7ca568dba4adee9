/*
 * Looks up record fields by name in one shared table; an unknown record and an unknown field both
 * give null.
 */
#include "platform/record.h"

namespace platform {

Records& Records::instance() {
  static Records r;
  return r;
}

const RecordField* Records::find(std::string_view record, std::string_view field) const {
  const auto* list = fields(record);
  if (!list) return nullptr;
  // The returned pointer lasts only until the next add to this record, which may reallocate the
  // vector.
  for (const auto& f : *list)
    if (f.name == field) return &f;
  return nullptr;
}

const std::vector<RecordField>* Records::fields(std::string_view record) const {
  auto it = records_.find(record);
  return it == records_.end() ? nullptr : &it->second;
}

std::vector<std::string> Records::names() const {
  std::vector<std::string> out;
  for (const auto& [name, fields] : records_) out.push_back(name);
  return out;
}

}  // namespace platform
