/*
 * Reads a FlowGuide from JSON and writes it back, including its edges, role pairs and layout.
 * read_flow_guide drives the nested readers through static member tables, and the first failure is
 * returned as an error Result. Steps are handed to the reader and writer in flow_step, while the
 * other nested records are dealt with here. On writing, the id and steps are set unconditionally
 * and the remaining members pass through helpers or guards for absent or empty values.
 */
#include "definition_kernel/model/flow_guide.hpp"

#include <string_view>

#include "definition_kernel/model/model_records.hpp"
#include "platform/json_record.hpp"

namespace definition_kernel {

namespace {

using namespace model_records;

// Index order is the enumeration's order.
constexpr std::string_view edge_kind_names[] = {"always", "choice"};

// The kind is looked up in edge_kind_names and its position becomes the enumerator, so "choice" at
// index 1 gives FlowEdgeKind::Choice. An edge without a kind is not given the struct's default,
// since the member is required.
Result<FlowEdge> read_edge(const json& v) {
  static const rec::Member members[] = {
      {{"from"}, true, rec::into(&FlowEdge::from, rec::read_string)},
      {{"to"}, true, rec::into(&FlowEdge::to, rec::read_string)},
      {{"kind"},
       true,
       rec::into(&FlowEdge::kind, enum_reader<FlowEdgeKind>(edge_kind_names, rec::Context::direct))},
      {{"label"}, false, rec::into(&FlowEdge::label, rec::read_optional_string)},
  };
  return rec::read_new<FlowEdge>(v, direct_shape("struct FlowEdge"), members);
}

Result<RoleIncompatibility> read_role_pair(const json& v) {
  static const rec::Member members[] = {
      {{"a"}, true, rec::into(&RoleIncompatibility::a, rec::read_string)},
      {{"b"}, true, rec::into(&RoleIncompatibility::b, rec::read_string)},
  };
  return rec::read_new<RoleIncompatibility>(v, direct_shape("struct RoleIncompatibility"), members);
}

// Both coordinates are required, so the zeros in LayoutPoint never stand in for one that was left
// out.
Result<LayoutPoint> read_point(const json& v) {
  static const rec::Member members[] = {
      {{"x"}, true, rec::into(&LayoutPoint::x, rec::read_f64)},
      {{"y"}, true, rec::into(&LayoutPoint::y, rec::read_f64)},
  };
  return rec::read_new<LayoutPoint>(v, direct_shape("struct LayoutPoint"), members);
}

Result<FieldLayout> read_field_layout(const json& v) {
  static const rec::Member members[] = {
      {{"stepId"}, true, rec::into(&FieldLayout::stepId, rec::read_string)},
      {{"order"}, true, rec::into(&FieldLayout::order, rec::read_u32)},
  };
  return rec::read_new<FieldLayout>(v, direct_shape("struct FieldLayout"), members);
}

// Neither map is required, so {} is a valid layout with two empty maps. That is what lets
// write_layout leave out an empty one.
Result<FlowGuideLayout> read_layout(const json& v) {
  static const rec::Member members[] = {
      {{"steps"}, false, rec::into_map(&FlowGuideLayout::steps, read_point)},
      {{"fields"}, false, rec::into_map(&FlowGuideLayout::fields, read_field_layout)},
  };
  return rec::read_new<FlowGuideLayout>(v, direct_shape("struct FlowGuideLayout"), members);
}

template <class T, class F>
void put_map(json& out, const char* key, const std::map<std::string, T>& entries, F&& write) {
  // An empty map writes no key at all. A layout read from {"steps": {}} is therefore written as
  // {}, which reads back to an equal layout.
  if (entries.empty()) return;
  json map = json::object();
  // Entries are visited in the byte order of their ids, as std::map keeps them, and each id
  // becomes a key of the JSON object.
  for (const auto& [id, entry] : entries) map[id] = write(entry);
  out[key] = std::move(map);
}

json write_edge(const FlowEdge& edge) {
  json out = {{"from", edge.from}, {"to", edge.to}, {"kind", std::string(edge_kind_text(edge.kind))}};
  put_optional(out, "label", edge.label);
  return out;
}

json write_role_pair(const RoleIncompatibility& pair) {
  // Each inner pair starts with a string, so nlohmann builds an object here, not an array of
  // arrays. The writers of points and field layouts depend on the same rule.
  return {{"a", pair.a}, {"b", pair.b}};
}

json write_point(const LayoutPoint& point) {
  return {{"x", point.x}, {"y", point.y}};
}

json write_field_layout(const FieldLayout& layout) {
  return {{"stepId", layout.stepId}, {"order", layout.order}};
}

json write_layout(const FlowGuideLayout& layout) {
  json out = json::object();
  put_map(out, "steps", layout.steps, write_point);
  put_map(out, "fields", layout.fields, write_field_layout);
  return out;
}

}  // namespace

std::string_view edge_kind_text(FlowEdgeKind kind) {
  // The enumerator's value is used as an index without a range check: Always is 0 and gives
  // "always". A new enumerator needs its name at the same position in edge_kind_names, or this
  // reads past the array.
  return edge_kind_names[static_cast<std::size_t>(kind)];
}

Result<FlowGuide> read_flow_guide(const json& v) {
  static const rec::Member members[] = {
      {{"id"}, true, rec::into(&FlowGuide::id, rec::read_string)},
      {{"label"}, false, rec::into(&FlowGuide::label, rec::read_optional_string)},
      {{"roles"}, false, rec::into(&FlowGuide::roles, rec::read_string_list)},
      {{"incompatibleRoles"}, false, rec::into_list(&FlowGuide::incompatibleRoles, read_role_pair)},
      {{"steps"}, false, rec::into_list(&FlowGuide::steps, read_flow_step)},
      {{"edges"}, false, rec::into_list(&FlowGuide::edges, read_edge)},
      {{"layout"}, false, rec::into_optional(&FlowGuide::layout, read_layout)},
  };
  return rec::read_new<FlowGuide>(v, direct_shape("struct FlowGuide"), members);
}

json write_flow_guide(const FlowGuide& guide) {
  // Steps are written even though the reader does not require them, so a guide without steps still
  // has the key.
  json out = {{"id", guide.id}, {"steps", list_of(guide.steps, write_flow_step)}};
  put_optional(out, "label", guide.label);
  put_nonempty(out, "roles", guide.roles);
  put_nonempty(out, "incompatibleRoles", guide.incompatibleRoles, write_role_pair);
  put_nonempty(out, "edges", guide.edges, write_edge);
  // Tests whether a layout exists, not whether it has entries: an empty one is written as
  // "layout": {} and stays distinct from none.
  if (guide.layout) out["layout"] = write_layout(*guide.layout);
  return out;
}

}  // namespace definition_kernel
