#pragma once
// Adjacency of one FlowGuide, built once per run operation so that activation and cancellation walks
// never rescan the edge list.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "definition_kernel/model/flow_guide.hpp"

namespace definition_kernel {

// The first collect-fields step whose id is `id`; its bounds, amounts and triggers speak for the
// FormBox when several steps share an id.
const CollectFields* first_form_box(const std::vector<FlowStep>& steps, std::string_view id);

class FlowGraph {
 public:
  using Node = std::uint32_t;
  using EdgeIndex = std::uint32_t;
  static constexpr Node npos = UINT32_MAX;

  // Borrows the guide's ids: the guide must outlive the graph.
  explicit FlowGraph(const FlowGuide& guide);

  // The node of an id that occurs as an edge end or a step id, else npos.
  Node node(std::string_view id) const;
  std::string_view id(Node node) const { return ids_[node]; }
  std::size_t node_count() const { return ids_.size(); }

  const FlowEdge& edge(EdgeIndex e) const { return (*edges_)[e]; }
  Node from(EdgeIndex e) const { return ends_[e].from; }
  Node to(EdgeIndex e) const { return ends_[e].to; }
  bool is_self_loop(EdgeIndex e) const { return ends_[e].from == ends_[e].to; }

  // Edges leaving the node, self-loops included, in guide order.
  std::span<const EdgeIndex> out_edges(Node node) const { return slice(out_start_, out_, node); }
  // Edges ending at the node, self-loops excluded, in guide order.
  std::span<const EdgeIndex> in_edges(Node node) const { return slice(in_start_, in_, node); }
  std::uint32_t out_degree_without_self_loops(Node node) const { return out_plain_[node]; }
  // Paths out of the node (its edges less "choice" self-loops), and the "always" ones among them;
  // counted once here because join checks ask for them once per inbound edge.
  std::uint32_t path_out_count(Node node) const { return path_out_[node]; }
  std::uint32_t always_out_count(Node node) const { return always_out_[node]; }

  const CollectFields* form_box(Node node) const { return form_boxes_[node]; }

 private:
  struct Ends {
    Node from;
    Node to;
  };

  Node intern(std::string_view id);
  std::size_t slot_of(std::string_view id) const;
  static std::span<const EdgeIndex> slice(const std::vector<std::uint32_t>& start,
                                          const std::vector<EdgeIndex>& list, Node node) {
    return std::span<const EdgeIndex>(list).subspan(start[node], start[node + 1] - start[node]);
  }

  const std::vector<FlowEdge>* edges_;
  // Open addressing over the ids, sized once: no allocation per id.
  std::vector<Node> slots_;
  std::vector<std::string_view> ids_;
  std::vector<Ends> ends_;
  std::vector<std::uint32_t> out_start_, in_start_, out_plain_, path_out_, always_out_;
  std::vector<EdgeIndex> out_, in_;
  std::vector<const CollectFields*> form_boxes_;
};

}  // namespace definition_kernel
