// Overrides: an object's changes to the fields of its one component of a class, applied once
// every file is read and every instance made.
#include "platform/scene_impl.h"

namespace platform {

namespace scene_detail {

// Only checks and records the overrides. They are applied from finish, after instances are
// expanded, so one may change a component that came from a template. Each keeps the address of
// `file`, so that label must stay where it is.
void Reader::read_overrides(JsonValue value, NodeData& node, const std::string& file) {
  JsonObject classes;
  if (value.get(classes))
    return error(file, node.path, "\"override\" must map class names to {\"enabled\", \"fields\"}");
  std::vector<const TypeInfo*> seen;
  for (const auto [type_name, body] : classes) {
    Override o;
    o.file = &file;
    o.type = Registry::instance().find(type_name);
    if (!o.type) {
      error(file, node.path, "unknown class \"" + std::string(type_name) + "\"");
      continue;
    }
    const std::string& type = o.type->name;
    // Catches a class repeated within this one JSON object. A node merged from several files can
    // still gather several overrides of a class; apply catches the entries that both set.
    if (std::find(seen.begin(), seen.end(), o.type) != seen.end()) {
      error(file, node.path, "override of " + type + " given twice");
      continue;
    }
    seen.push_back(o.type);
    JsonObject members_of;
    if (body.get(members_of)) {
      error(file, node.path, "override of " + type + ": must be {\"enabled\", \"fields\"}");
      continue;
    }
    const auto members = gather(members_of, kOverrideKeys, file, node.path, type);
    if (members.enabled && !take<bool>(*members.enabled, o.enabled))
      error(file, node.path, type + ": \"enabled\" must be true or false");
    JsonObject fields;
    if (members.fields && members.fields->get(fields))
      error(file, node.path, type + ": \"fields\" must be a JSON object");
    else if (members.fields)
      for (const auto [key, v] : fields) read_field_override(o, key, v, node.path, file);
    // Kept even when some of its fields were refused, so that later checks can report more errors
    // in the same run; any error makes the whole read return null.
    node.overrides.push_back(std::move(o));
  }
}

// "name" sets the whole field; "name[N]" sets entry N of a list field.
void Reader::read_field_override(Override& o, std::string_view key, JsonValue value,
                                 const std::string& path, const std::string& file) {
  const auto where = [&] { return o.type->name + "." + std::string(key); };
  FieldOverride out;
  const auto bracket = key.find('[');
  if (bracket != std::string_view::npos) {
    out.index = list_index(key.substr(bracket));
    if (!out.index)
      return error(file, path,
                   "bad list entry " + where() + ": expected NAME[N], N below " +
                       std::to_string(kMaxListEntries));
  }
  // For "items[3]" the bracket is at 5, so the field is "items" and the index 3. Without a bracket
  // substr takes the whole key.
  const FieldInfo* f = o.type->field(key.substr(0, bracket));
  if (!f) return error(file, path, "unknown field " + where());
  if (out.index && f->kind != Kind::list)
    return error(file, path, "field " + o.type->name + "." + f->name + " is not a list");
  out.data.field = f;
  out.data.is_ref = f->is_reference();
  bool good;
  // A whole field is read by the field's kind, a single entry by its element kind. read_ref
  // appends exactly one path, which set later takes with refs.front().
  if (!out.index)
    good = out.data.is_ref ? read_refs(value, f->kind, out.data.refs)
                           : read_value(value, *f, out.data.value);
  else
    good = out.data.is_ref ? read_ref(value, out.data.refs)
                           : convert(value, f->element, out.data.value);
  if (!good)
    return error(file, path,
                 "wrong type for " + where() + ": expected " +
                     (out.index ? expected_entry(*f) : expected(*f)));
  o.fields.push_back(std::move(out));
}

// "[N]" with N a small decimal number.
std::optional<std::size_t> Reader::list_index(std::string_view text) {
  // Three characters is the shortest form, one digit between brackets, so "[]" is refused.
  if (text.size() < 3 || text.front() != '[' || text.back() != ']') return std::nullopt;
  text = text.substr(1, text.size() - 2);
  std::size_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
    // Tested after every digit, so n stays below the limit before each multiplication and a long
    // run of digits cannot overflow it.
    if (n >= kMaxListEntries) return std::nullopt;
  }
  return n;
}

void Reader::apply_overrides(NodeData& node) {
  // What the object's own overrides (not its template's) have set: each entry once.
  std::vector<std::tuple<const ComponentData*, const FieldInfo*, std::size_t>> written;
  // Applied in list order, so where two overrides may set the same entry the later one stands.
  for (const Override& o : node.overrides) apply(node, o, written);
  for (auto& child : node.children) apply_overrides(*child);
}

void Reader::apply(
    NodeData& node, const Override& o,
    std::vector<std::tuple<const ComponentData*, const FieldInfo*, std::size_t>>& written) {
  const std::string& type = o.type->name;
  // An override names only a class, so the object must have exactly one component of it; with none
  // or two there is no telling which is meant.
  const auto count = std::count_if(node.components.begin(), node.components.end(),
                                   [&](const ComponentData& c) { return c.type == o.type; });
  if (count != 1)
    return error(*o.file, node.path,
                 "override of " + type + ": the object has " +
                     (count ? std::to_string(count) : std::string("no")) + " " + type +
                     (count > 1 ? " components" : " component"));
  ComponentData& target = *std::find_if(node.components.begin(), node.components.end(),
                                        [&](const ComponentData& c) { return c.type == o.type; });
  if (o.enabled) target.enabled = o.enabled;
  for (const FieldOverride& fo : o.fields) {
    // kMaxListEntries stands for the whole field. It cannot clash with a real entry, as list_index
    // refuses N from that limit up. So "items" and "items[2]" are different keys and may both be
    // given.
    const std::tuple key{&target, fo.data.field, fo.index.value_or(kMaxListEntries)};
    // A template's overrides are neither checked nor recorded, which lets the object set the same
    // entry again without an error.
    if (!o.from_template) {
      if (std::find(written.begin(), written.end(), key) != written.end()) {
        error(*o.file, node.path,
              "override of " + type + "." + fo.data.field->name +
                  (fo.index ? "[" + std::to_string(*fo.index) + "]" : "") + " given twice");
        continue;
      }
      written.push_back(key);
    }
    set(target, fo, *o.file);
  }
}

void Reader::set(ComponentData& component, const FieldOverride& fo, const std::string& file) {
  const FieldInfo* f = fo.data.field;
  auto at = std::find_if(component.fields.begin(), component.fields.end(),
                         [f](const FieldData& given) { return given.field == f; });
  // A field the component did not give is added here, empty, and filled in below.
  FieldData& field = at != component.fields.end() ? *at : component.fields.emplace_back();
  if (!fo.index) {
    // Replaces all that was there, including single entries set by earlier overrides.
    field = fo.data;
    field.file = &file;
    return;
  }
  field.field = f;
  field.is_ref = fo.data.is_ref;
  const std::size_t i = *fo.index;
  if (field.is_ref) {
    // Entries not given yet stay null.
    if (field.refs.size() <= i) field.refs.resize(i + 1);
    // References read with a component come without ref_files, so the two lists are brought to one
    // length before indexing. Entries not set by an override keep a null file.
    field.ref_files.resize(field.refs.size());
    field.refs[i] = fo.data.refs.front();
    field.ref_files[i] = &file;
    return;
  }
  if (!field.value.is<ValueList>()) field.value = ValueList{};
  auto& list = std::get<ValueList>(field.value.v);
  // Gaps are filled with zero values: entry 4 of a two-entry list makes it five long, with 2 and 3
  // zero and 4 set next. A list already long enough keeps its other entries.
  if (list.size() <= i) list.resize(i + 1, zero_value(f->element));
  list[i] = fo.data.value;
}

}  // namespace scene_detail

}  // namespace platform
