// Activation along edges: joins with their continue and cancel thresholds, and the backwards walk that
// disables branches which can no longer reach a join.

#include <algorithm>

#include "definition_kernel/engine/flow.hpp"
#include "definition_kernel/engine/flow_graph.hpp"
#include "definition_kernel/engine/path_bounds.hpp"

namespace definition_kernel {
namespace {

using Node = FlowGraph::Node;

// A node set that empties in constant time, so each walk pays only for the nodes it touches.
class NodeMarks {
 public:
  explicit NodeMarks(std::size_t n) : stamps_(n, 0) {}
  void clear() { ++epoch_; }
  bool insert(Node n) {
    if (stamps_[n] == epoch_) return false;
    stamps_[n] = epoch_;
    return true;
  }
  bool contains(Node n) const { return stamps_[n] == epoch_; }

 private:
  std::vector<std::uint32_t> stamps_;
  std::uint32_t epoch_ = 1;
};

class Activation {
 public:
  Activation(const FlowGuide& guide, FormBoxStatuses& statuses, FiredEdges& fired)
      : graph_(guide),
        statuses_(statuses),
        fired_(fired),
        status_(graph_.node_count(), &unresolved_),
        arrived_(graph_.node_count()),
        visited_(graph_.node_count()),
        reaching_(graph_.node_count()) {}

  void activate_outs(std::string_view completed, std::span<const std::string> chosen) {
    std::vector<std::string_view> targets(chosen.begin(), chosen.end());
    for (const std::string& t : chosen) fired_.insert(fired_edge_key(completed, t));
    if (Node c = graph_.node(completed); c != FlowGraph::npos) {
      for (auto e : graph_.out_edges(c)) {
        if (graph_.edge(e).kind != FlowEdgeKind::Always) continue;
        targets.push_back(graph_.id(graph_.to(e)));
        fired_.insert(fired_edge_key(completed, targets.back()));
      }
    }
    std::ranges::sort(targets);
    const auto repeats = std::ranges::unique(targets);
    targets.erase(repeats.begin(), repeats.end());
    // An id that is no edge end has no inbound edge, so it can never be activated here.
    for (std::string_view t : targets) {
      if (Node n = graph_.node(t); n != FlowGraph::npos) try_activate(n);
    }
  }

 private:
  // The node's entry in the statuses, or null; looked up once, and only for nodes a walk reaches.
  FormBoxStatus* status_of(Node n) {
    if (status_[n] == &unresolved_) {
      auto it = statuses_.find(graph_.id(n));
      status_[n] = it == statuses_.end() ? nullptr : &it->second;
    }
    return status_[n];
  }

  void try_activate(Node target) {
    FormBoxStatus* status = status_of(target);
    if (status == nullptr || *status == FormBoxStatus::Active || *status == FormBoxStatus::Disabled ||
        *status == FormBoxStatus::Waiting)
      return;
    const auto inbound = graph_.in_edges(target);
    if (inbound.empty()) return;
    const JoinThresholds join = join_thresholds(graph_, target);

    std::uint64_t arrived = 0;
    std::vector<Node> pending;
    arrived_.clear();
    arrived_sources_.clear();
    for (auto e : inbound) {
      if (has_arrived(e)) {
        ++arrived;
        if (arrived_.insert(graph_.from(e))) arrived_sources_.push_back(graph_.from(e));
      } else {
        pending.push_back(graph_.from(e));
      }
    }
    if (join.inbound != 1 && arrived >= join.cancel_at) backwards_cancel(target, std::move(pending));
    if (arrived >= join.continue_at) *status = FormBoxStatus::Active;
  }

  bool has_arrived(FlowGraph::EdgeIndex e) {
    if (graph_.edge(e).kind == FlowEdgeKind::Choice) {
      const FlowEdge& edge = graph_.edge(e);
      key_.clear();
      append_fired_edge_key(key_, edge.from, edge.to);
      return fired_.contains(key_);
    }
    const FormBoxStatus* source = status_of(graph_.from(e));
    return source != nullptr && *source == FormBoxStatus::Completed;
  }

  // Walks back from the pending sources and disables every FormBox whose branch can no longer
  // reach the join, stopping at split points that still lead to an arrived source.
  void backwards_cancel(Node target, std::vector<Node> stack) {
    visited_.clear();
    reaching_computed_ = false;
    while (!stack.empty()) {
      const Node x = stack.back();
      stack.pop_back();
      if (x == target || !visited_.insert(x)) continue;
      FormBoxStatus* status = status_of(x);
      if (status == nullptr) continue;
      if (graph_.out_degree_without_self_loops(x) >= 2 && split_point_stops(x, target)) continue;
      if (*status == FormBoxStatus::NotStarted || *status == FormBoxStatus::Active)
        *status = FormBoxStatus::Disabled;
      for (auto e : graph_.in_edges(x)) stack.push_back(graph_.from(e));
    }
  }

  // Only the branches counted for the split point are looked at, so a self-loop never keeps X.
  bool split_point_stops(Node x, Node target) {
    for (auto e : graph_.out_edges(x)) {
      if (graph_.is_self_loop(e)) continue;
      const Node y = graph_.to(e);
      if (arrived_.contains(y)) return true;
      if (y == target) continue;
      if (reaches_arrived(y, target)) return true;
    }
    return false;
  }

  // Whether a forward search from `y` that does not pass through the join finds an arrived source.
  // The answer depends only on the join and its arrivals, so one backwards pass over the graph
  // answers every split point of the walk.
  bool reaches_arrived(Node y, Node target) {
    if (!reaching_computed_) {
      reaching_computed_ = true;
      reaching_.clear();
      std::vector<Node> queue = arrived_sources_;
      for (Node n : queue) reaching_.insert(n);
      while (!queue.empty()) {
        const Node m = queue.back();
        queue.pop_back();
        for (auto e : graph_.in_edges(m)) {
          const Node n = graph_.from(e);
          if (n != target && reaching_.insert(n)) queue.push_back(n);
        }
      }
    }
    return reaching_.contains(y);
  }

  FlowGraph graph_;
  FormBoxStatuses& statuses_;
  FiredEdges& fired_;
  FormBoxStatus unresolved_ = FormBoxStatus::NotStarted;  // its address marks a status not looked up yet
  std::vector<FormBoxStatus*> status_;
  NodeMarks arrived_, visited_, reaching_;
  std::vector<Node> arrived_sources_;  // the members of arrived_, for seeding the backwards pass
  bool reaching_computed_ = false;
  std::string key_;
};

}  // namespace

void activate_outs(const FlowGuide& guide, FormBoxStatuses& statuses, FiredEdges& fired_edges,
                   std::string_view completed, std::span<const std::string> chosen_targets) {
  Activation(guide, statuses, fired_edges).activate_outs(completed, chosen_targets);
}

}  // namespace definition_kernel
