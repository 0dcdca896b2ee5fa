#include "definition_kernel/model/flow_guide.hpp"

#include <string_view>

#include "definition_kernel/model/model_records.hpp"
#include "platform/json_record.hpp"

namespace definition_kernel {

namespace {

namespace rec = platform::record;
using model_records::list_of;
using model_records::put_nonempty;
using model_records::put_optional;

// Index order is the enumeration's order.
constexpr std::string_view edge_kind_names[] = {"always", "choice"};

// Guides, edges and layout are read straight from the document: the direct context.
rec::RecordShape direct_shape(std::string_view type_text) {
  return model_records::record_shape(type_text, rec::Context::direct);
}

Result<FlowEdgeKind> read_edge_kind(const json& v) {
  auto index = rec::read_unit_enum(v, edge_kind_names, rec::Context::direct);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<FlowEdgeKind>(*index);
}

Result<FlowEdge> read_edge(const json& v) {
  FlowEdge edge;
  const rec::Member members[] = {
      {{"from"}, true, rec::into(edge.from, rec::read_string)},
      {{"to"}, true, rec::into(edge.to, rec::read_string)},
      {{"kind"}, true, rec::into(edge.kind, read_edge_kind)},
      {{"label"}, false, rec::into(edge.label, rec::read_optional_string)},
  };
  return rec::read_into(v, direct_shape("struct FlowEdge"), members, edge);
}

Result<RoleIncompatibility> read_role_pair(const json& v) {
  RoleIncompatibility pair;
  const rec::Member members[] = {
      {{"a"}, true, rec::into(pair.a, rec::read_string)},
      {{"b"}, true, rec::into(pair.b, rec::read_string)},
  };
  const auto shape = direct_shape("struct RoleIncompatibility");
  return rec::read_into(v, shape, members, pair);
}

Result<LayoutPoint> read_point(const json& v) {
  LayoutPoint point;
  const rec::Member members[] = {
      {{"x"}, true, rec::into(point.x, rec::read_f64)},
      {{"y"}, true, rec::into(point.y, rec::read_f64)},
  };
  const auto shape = direct_shape("struct LayoutPoint");
  return rec::read_into(v, shape, members, point);
}

Result<FieldLayout> read_field_layout(const json& v) {
  FieldLayout layout;
  const rec::Member members[] = {
      {{"stepId"}, true, rec::into(layout.stepId, rec::read_string)},
      {{"order"}, true, rec::into(layout.order, rec::read_u32)},
  };
  const auto shape = direct_shape("struct FieldLayout");
  return rec::read_into(v, shape, members, layout);
}

Result<FlowGuideLayout> read_layout(const json& v) {
  FlowGuideLayout layout;
  const rec::Member members[] = {
      {{"steps"},
       false,
       [&](const json& x) { return rec::assign(layout.steps, rec::read_map(x, read_point)); }},
      {{"fields"},
       false,
       [&](const json& x) { return rec::assign(layout.fields, rec::read_map(x, read_field_layout)); }},
  };
  const auto shape = direct_shape("struct FlowGuideLayout");
  return rec::read_into(v, shape, members, layout);
}

template <class T, class F>
void put_map(json& out, const char* key, const std::map<std::string, T>& entries, F&& write) {
  if (entries.empty()) return;
  json map = json::object();
  for (const auto& [id, entry] : entries) map[id] = write(entry);
  out[key] = std::move(map);
}

json write_edge(const FlowEdge& edge) {
  json out = {{"from", edge.from}, {"to", edge.to}, {"kind", std::string(edge_kind_text(edge.kind))}};
  put_optional(out, "label", edge.label);
  return out;
}

json write_role_pair(const RoleIncompatibility& pair) {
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
  return edge_kind_names[static_cast<std::size_t>(kind)];
}

Result<FlowGuide> read_flow_guide(const json& v) {
  FlowGuide guide;
  const rec::Member members[] = {
      {{"id"}, true, rec::into(guide.id, rec::read_string)},
      {{"label"}, false, rec::into(guide.label, rec::read_optional_string)},
      {{"roles"}, false, rec::into(guide.roles, rec::read_string_list)},
      {{"incompatibleRoles"},
       false,
       [&](const json& x) {
         return rec::assign(guide.incompatibleRoles, rec::read_list(x, read_role_pair));
       }},
      {{"steps"},
       false,
       [&](const json& x) { return rec::assign(guide.steps, rec::read_list(x, read_flow_step)); }},
      {{"edges"},
       false,
       [&](const json& x) { return rec::assign(guide.edges, rec::read_list(x, read_edge)); }},
      {{"layout"}, false, rec::into_optional(guide.layout, read_layout)},
  };
  const auto shape = direct_shape("struct FlowGuide");
  return rec::read_into(v, shape, members, guide);
}

json write_flow_guide(const FlowGuide& guide) {
  json out = {{"id", guide.id}, {"steps", list_of(guide.steps, write_flow_step)}};
  put_optional(out, "label", guide.label);
  put_nonempty(out, "roles", guide.roles);
  put_nonempty(out, "incompatibleRoles", guide.incompatibleRoles, write_role_pair);
  put_nonempty(out, "edges", guide.edges, write_edge);
  if (guide.layout) out["layout"] = write_layout(*guide.layout);
  return out;
}

}  // namespace definition_kernel
