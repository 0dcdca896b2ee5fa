/*
 * Turns a guide's text ids into dense node numbers and groups its edges by node in flat arrays.
 * The constructor numbers edge ends first, then form boxes, and finally sorts the edge indexes
 * into rows. Self loops appear in the outgoing rows but not in the incoming rows or the plain
 * counts. The graph points to the guide's edges, so the guide must outlive it.
 */
#include "definition_kernel/flow_graph.hpp"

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
  index_.reserve(edge_count + guide.steps.size());
  ends_.reserve(edge_count);
  for (const FlowEdge& e : guide.edges) {
    const Node from = intern(e.from);
    ends_.push_back({from, intern(e.to)});
  }
  form_boxes_.assign(ids_.size(), nullptr);
  for (const FlowStep& step : guide.steps) {
    const CollectFields* box = step.form_box();
    if (box == nullptr || !box->id) continue;
    const Node n = intern(*box->id);
    // A new id gets the next number, which equals the old size, so one push keeps the two arrays
    // parallel.
    if (n == form_boxes_.size()) form_boxes_.push_back(nullptr);
    // The first box with an id wins, as in first_form_box.
    if (form_boxes_[n] == nullptr) form_boxes_[n] = box;
  }

  // Counting sort into compressed rows keeps each node's edges in guide order.
  const std::size_t n = ids_.size();
  out_start_.assign(n + 1, 0);
  in_start_.assign(n + 1, 0);
  out_plain_.assign(n, 0);
  for (const Ends& ends : ends_) {
    // Counts sit one place up so that the running sum gives row starts: counts 2, 0, 1 become 0,
    // 2, 2, 3.
    ++out_start_[ends.from + 1];
    if (ends.from != ends.to) {
      ++in_start_[ends.to + 1];
      ++out_plain_[ends.from];
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    out_start_[i + 1] += out_start_[i];
    in_start_[i + 1] += in_start_[i];
  }
  out_.resize(out_start_[n]);
  in_.resize(in_start_[n]);
  std::vector<std::uint32_t> out_fill(out_start_.begin(), out_start_.end() - 1);
  std::vector<std::uint32_t> in_fill(in_start_.begin(), in_start_.end() - 1);
  for (EdgeIndex e = 0; e < ends_.size(); ++e) {
    out_[out_fill[ends_[e].from]++] = e;
    if (!is_self_loop(e)) in_[in_fill[ends_[e].to]++] = e;
  }
}

FlowGraph::Node FlowGraph::intern(std::string_view id) {
  auto [it, inserted] = index_.try_emplace(id, static_cast<Node>(ids_.size()));
  if (inserted) ids_.push_back(id);
  return it->second;
}

FlowGraph::Node FlowGraph::node(std::string_view id) const {
  auto it = index_.find(id);
  return it == index_.end() ? npos : it->second;
}

}  // namespace definition_kernel
