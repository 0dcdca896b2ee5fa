#pragma once
// A resolved definition together with what every run of its guides looks up: each guide's graph, the
// places under which a session packs its progress, the display labels of its FormBoxes and the
// progress a run starts with. Sessions of one definition share it, so all of this is built once,
// when the definition is, and never changes; a form or a stage then derives only what values and
// progress change.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "definition_kernel/engine/flow_graph.hpp"
#include "definition_kernel/engine/form.hpp"
#include "definition_kernel/engine/resolve.hpp"

namespace definition_kernel {

class KeptProgress;

class GuidePlan {
 public:
  using Edge = std::pair<std::string_view, std::string_view>;

  // Borrows the guide, which must outlive the plan and stay where it is.
  explicit GuidePlan(const FlowGuide& guide);

  const FlowGuide& guide() const { return *guide_; }
  const FlowGraph& graph() const { return graph_; }
  // The guide's FormBox ids and its edges (from, to), each sorted and without repeats.
  std::span<const std::string_view> box_places() const { return boxes_; }
  std::span<const Edge> edge_places() const { return edges_; }
  // The place of the edge whose fired key is `key`, or none.
  std::optional<std::uint32_t> edge_place(std::string_view key) const;
  const FormBoxLabels& form_box_labels() const { return labels_; }

 private:
  const FlowGuide* guide_;
  FlowGraph graph_;
  std::vector<std::string_view> boxes_;
  std::vector<Edge> edges_;
  FormBoxLabels labels_;
};

class PreparedDefinition {
 public:
  explicit PreparedDefinition(ResolvedDefinition resolved);
  // The plans point into the definition, so it stays where it was built.
  PreparedDefinition(const PreparedDefinition&) = delete;
  PreparedDefinition& operator=(const PreparedDefinition&) = delete;
  ~PreparedDefinition();

  const ResolvedDefinition& resolved() const { return resolved_; }
  // The plan of `guide`, one of this definition's guides.
  const GuidePlan& plan(const FlowGuide& guide) const;
  // The plan of the first guide with `guide_id`, or null when there is none.
  const GuidePlan* plan_by_id(std::string_view guide_id) const;
  // The initial run progress of `guide`, one of this definition's guides, packed for it.
  const KeptProgress& initial_progress(const FlowGuide& guide) const;

 private:
  std::size_t index_of(const FlowGuide& guide) const;

  ResolvedDefinition resolved_;
  std::vector<GuidePlan> plans_;  // in the order of the guides
  std::vector<KeptProgress> initial_progress_;  // in the order of the guides
};

}  // namespace definition_kernel
