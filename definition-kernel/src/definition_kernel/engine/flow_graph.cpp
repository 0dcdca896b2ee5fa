/*
 * Turns a guide's string ids into dense node numbers through a hash table with linear probing,
 * then lays the edges out as one row of edge indexes per node. Ids from edges are numbered first
 * and step ids after them, and the rows can be sized only once all ids are known.
 */
#include "definition_kernel/engine/flow_graph.hpp"

#include <functional>

#include "definition_kernel/engine/path_bounds.hpp"

namespace definition_kernel {

const CollectFields* first_form_box(const std::vector<FlowStep>& steps, std::string_view id) {
  for (const FlowStep& step : steps) {
    const CollectFields* box = step.form_box();
    if (box != nullptr && box->id && *box->id == id) return box;
  }
  return nullptr;
}

FlowGraph::FlowGraph(const FlowGuide& guide) : edges_(&guide.edges) {
  const std::size_t edge_count = guide.edges.size();
  // Each edge can bring two ids and each step one; doubling that total leaves empty slots, so a
  // probe for an unknown id ends. Ten edges and five steps need 50 slots and get 64.
  std::size_t capacity = 16;
  while (capacity < 2 * (2 * edge_count + guide.steps.size())) capacity *= 2;
  slots_.assign(capacity, npos);
  ends_.reserve(edge_count);
  ids_.reserve(2 * edge_count + guide.steps.size());
  for (const FlowEdge& e : guide.edges) {
    const Node from = intern(e.from);
    ends_.push_back({from, intern(e.to)});
  }
  form_boxes_.assign(ids_.size(), nullptr);
  for (const FlowStep& step : guide.steps) {
    const CollectFields* box = step.form_box();
    if (box == nullptr || !box->id) continue;
    const Node n = intern(*box->id);
    // A step id that no edge names takes the next number, so this list must grow along with ids_.
    if (n == form_boxes_.size()) form_boxes_.push_back(nullptr);
    // The first step with an id wins, in agreement with first_form_box.
    if (form_boxes_[n] == nullptr) form_boxes_[n] = box;
  }

  // Counting sort into compressed rows keeps each node's edges in guide order.
  const std::size_t n = ids_.size();
  out_start_.assign(n + 1, 0);
  in_start_.assign(n + 1, 0);
  out_plain_.assign(n, 0);
  path_out_.assign(n, 0);
  always_out_.assign(n, 0);
  for (EdgeIndex e = 0; e < ends_.size(); ++e) {
    const Ends& ends = ends_[e];
    // Counting one place ahead lets the running sum below produce row starts: counts 2, 0, 3
    // become 0, 2, 2, 5.
    ++out_start_[ends.from + 1];
    if (ends.from != ends.to) {
      ++in_start_[ends.to + 1];
      ++out_plain_[ends.from];
    }
    if (is_path_out(guide.edges[e])) ++path_out_[ends.from];
    if (guide.edges[e].kind == FlowEdgeKind::Always) ++always_out_[ends.from];
  }
  for (std::size_t i = 0; i < n; ++i) {
    out_start_[i + 1] += out_start_[i];
    in_start_[i + 1] += in_start_[i];
  }
  out_.resize(out_start_[n]);
  in_.resize(in_start_[n]);
  // These copies advance as the rows fill; the starts themselves must stay intact for slice.
  std::vector<std::uint32_t> out_fill(out_start_.begin(), out_start_.end() - 1);
  std::vector<std::uint32_t> in_fill(in_start_.begin(), in_start_.end() - 1);
  for (EdgeIndex e = 0; e < ends_.size(); ++e) {
    out_[out_fill[ends_[e].from]++] = e;
    if (!is_self_loop(e)) in_[in_fill[ends_[e].to]++] = e;
  }
}

std::size_t FlowGraph::slot_of(std::string_view id) const {
  // The mask stands in for a modulus only because the capacity is a power of two.
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = std::hash<std::string_view>{}(id)&mask;
  while (slots_[slot] != npos && ids_[slots_[slot]] != id) slot = (slot + 1) & mask;
  return slot;
}

FlowGraph::Node FlowGraph::intern(std::string_view id) {
  const std::size_t slot = slot_of(id);
  if (slots_[slot] == npos) {
    slots_[slot] = static_cast<Node>(ids_.size());
    ids_.push_back(id);
  }
  return slots_[slot];
}

FlowGraph::Node FlowGraph::node(std::string_view id) const {
  return slots_[slot_of(id)];
}

}  // namespace definition_kernel
