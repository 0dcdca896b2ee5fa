/*
 * Turns a run's progress into a compact form and back. Packing looks up the guide's plan and
 * replaces FormBox ids and edge keys with their places in its sorted lists; unpacking reads the
 * same lists to restore them. The places mean nothing without that plan, so both directions need
 * the same definition.
 */
#include "definition_kernel/engine/kept_progress.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace definition_kernel {

namespace {

// The FormBox places of a guide's plan; none without a guide.
std::span<const std::string_view> box_places(const GuidePlan* plan) {
  return plan ? plan->box_places() : std::span<const std::string_view>();
}

}  // namespace

KeptProgress KeptProgress::pack(const RunProgress& progress, const PreparedDefinition& definition) {
  const GuidePlan* plan = definition.plan_by_id(progress.guide_id);
  const auto boxes = box_places(plan);
  KeptProgress kept;
  kept.guide_id_ = progress.guide_id;
  kept.waiting_ = progress.waiting;
  if (!progress.statuses.empty()) kept.statuses_.assign(boxes.size(), 0);
  // Both the statuses and the places are in byte order, so one walk pairs them.
  auto place = boxes.begin();
  for (const auto& [id, status] : progress.statuses) {
    // Each search starts where the last one ended, which finds every id only because both sides
    // ascend.
    place = std::lower_bound(place, boxes.end(), std::string_view(id));
    if (place != boxes.end() && *place == id)
      kept.statuses_[place - boxes.begin()] = static_cast<std::uint8_t>(status) + 1;
    else
      kept.other_statuses_.emplace(id, status);
  }
  for (const std::string& key : progress.fired_edges) {
    if (auto edge = plan ? plan->edge_place(key) : std::nullopt)
      kept.fired_.push_back(*edge);
    else
      kept.other_fired_.insert(key);
  }
  // The defaulted comparison looks at the vector element by element, so equal sets of edges need
  // one order.
  std::ranges::sort(kept.fired_);
  return kept;
}

RunProgress KeptProgress::unpack(const PreparedDefinition& definition) const {
  const GuidePlan* plan = definition.plan_by_id(guide_id_);
  const auto boxes = box_places(plan);
  RunProgress progress;
  progress.guide_id = guide_id_;
  progress.waiting = waiting_;
  for (std::size_t i = 0; i < statuses_.size(); ++i) {
    // The shift by one keeps a status whose value is 0 apart from a missing entry: byte 0 is
    // skipped, byte 1 restores status 0.
    if (statuses_[i] != 0)
      progress.statuses.emplace_hint(progress.statuses.end(), boxes[i],
                                     static_cast<FormBoxStatus>(statuses_[i] - 1));
  }
  progress.statuses.insert(other_statuses_.begin(), other_statuses_.end());
  // A place is stored only when packing found a plan, so `plan` is not null inside this loop given
  // the same definition.
  for (std::uint32_t place : fired_) {
    const auto& [from, to] = plan->edge_places()[place];
    progress.fired_edges.insert(fired_edge_key(from, to));
  }
  progress.fired_edges.insert(other_fired_.begin(), other_fired_.end());
  return progress;
}

bool KeptProgress::has_statuses() const {
  return !other_statuses_.empty() || std::ranges::any_of(statuses_, [](std::uint8_t s) { return s != 0; });
}

}  // namespace definition_kernel
