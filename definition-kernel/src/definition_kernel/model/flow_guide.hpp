/*
 * Holds the data of a process graph: steps, the edges that join them by string ids, role pairs
 * that exclude each other, and an optional layout. The structs are plain values that check nothing
 * themselves, so an edge may name a step that isn't in the guide. Equality runs member by member
 * down the whole tree.
 */
#pragma once
// FlowGuides: the process graph of a thing type.

#include <bit>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "definition_kernel/model/flow_step.hpp"

namespace definition_kernel {

// The values double as indexes into the name table in flow_guide.cpp, so the order here and there
// must stay the same.
enum class FlowEdgeKind : std::uint8_t { Always, Choice };

// "always" or "choice".
std::string_view edge_kind_text(FlowEdgeKind kind);

struct FlowEdge {
  std::string from;
  std::string to;
  FlowEdgeKind kind = FlowEdgeKind::Always;
  std::optional<std::string> label = std::nullopt;

  friend bool operator==(const FlowEdge&, const FlowEdge&) = default;
};

// Equality respects the sides: the pair (x, y) does not equal (y, x).
struct RoleIncompatibility {
  std::string a;
  std::string b;

  friend bool operator==(const RoleIncompatibility&, const RoleIncompatibility&) = default;
};

struct LayoutPoint {
  double x = 0;
  double y = 0;

  // Bit for bit, as the coordinates are written: -0.0 and 0.0 differ.
  friend bool operator==(const LayoutPoint& a, const LayoutPoint& b) {
    return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
           std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y);
  }
};

struct FieldLayout {
  std::string stepId;
  std::uint32_t order = 0;

  friend bool operator==(const FieldLayout&, const FieldLayout&) = default;
};

// Equality of the maps uses LayoutPoint's bitwise comparison, so a sign change on a zero
// coordinate makes two layouts, and their guides, unequal.
struct FlowGuideLayout {
  std::map<std::string, LayoutPoint> steps;
  std::map<std::string, FieldLayout> fields;

  friend bool operator==(const FlowGuideLayout&, const FlowGuideLayout&) = default;
};

// List order counts in comparisons: the same edges in another order make a different guide.
struct FlowGuide {
  std::string id;
  std::optional<std::string> label;
  std::vector<std::string> roles;
  std::vector<RoleIncompatibility> incompatibleRoles;
  std::vector<FlowStep> steps;
  std::vector<FlowEdge> edges;
  std::optional<FlowGuideLayout> layout;

  friend bool operator==(const FlowGuide&, const FlowGuide&) = default;
};

Result<FlowGuide> read_flow_guide(const json& v);
json write_flow_guide(const FlowGuide& guide);

}  // namespace definition_kernel
