/*
 * Checks a thing's FlowGuides and collects each finding as a GuideIssue, going on after a finding
 * so that one call lists them together. validate_thing_guides gathers the ids that count as
 * fields, runs a GuideChecker over each guide and appends the balance issues last. The checker
 * fills its id and role sets and its graph before the first check, because an edge or layout entry
 * may name a FormBox from anywhere in the guide. The publish and unpublish predicates decide which
 * boxes may be empty and which System steps are tested for a Choice.
 */
#include "definition_kernel/engine/guide.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "definition_kernel/engine/assignment.hpp"
#include "definition_kernel/engine/flow.hpp"
#include "definition_kernel/engine/flow_graph.hpp"
#include "definition_kernel/engine/form_box_rules.hpp"
#include "definition_kernel/model/ids.hpp"
#include "definition_kernel/engine/inventory.hpp"
#include "platform/text.hpp"

namespace definition_kernel {
namespace {

using platform::text::trim;

constexpr std::string_view system_role = "System";
constexpr std::string_view system_unpublish_role = "System (Unpublish)";

bool is_system_role(std::string_view trimmed) {
  return trimmed == system_role || trimmed == system_unpublish_role;
}

// An absent role and a blank one both give an empty view, so check_role, which treats them
// differently, tests the optional itself. The view points into the box.
std::string_view trimmed_role(const CollectFields& box) {
  return box.role ? trim(*box.role) : "";
}

bool is_unpublish_step(const CollectFields& box) {
  return !is_publish_collect_step(box.publish, box.unpublish, box.role, box.label) &&
         (box.unpublish || is_unpublish_form_label(box.label) || trimmed_role(box) == system_unpublish_role);
}

// Ids and names come from the document and may be of any length.
std::string as_text(std::string_view text) {
  return platform::text::excerpt(text);
}
std::string as_text(std::uint64_t number) {
  return std::to_string(number);
}

// Fills each "{}" of `pattern` with the next argument, so that messages read as written.
std::string fill(std::string_view pattern, std::initializer_list<std::string> args) {
  // Inserted text is not scanned again, so an id that itself contains "{}" is kept as written and
  // takes no argument away from a later placeholder. When the arguments run out, further
  // placeholders stay in the message.
  std::string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.substr(i, 2) == "{}" && arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

bool is_known_strategy(std::string_view strategy) {
  return strategy == "direct" || strategy == "offer-all" || strategy == "pull-claim" ||
         strategy == "deferred";
}

// Checks one guide in a single run: run() moves the issues out, hence its && qualifier. The sets
// hold views into the guide's strings and known_fields_ is a reference, so both constructor
// arguments must outlive the checker and stay unchanged.
class GuideChecker {
 public:
  GuideChecker(const FlowGuide& guide, const KnownFieldIds& known_fields)
      : guide_(guide), known_fields_(known_fields), graph_(guide) {
    for (const FlowStep& step : guide.steps) {
      const CollectFields* box = step.form_box();
      if (box == nullptr) continue;
      if (box->id && !box->id->empty()) form_box_ids_.insert(*box->id);
      const std::string_view role = trimmed_role(*box);
      if (!role.empty() && !is_system_role(role)) used_roles_.insert(role);
    }
    declared_roles_.insert(guide.roles.begin(), guide.roles.end());
  }

  std::vector<GuideIssue> run() && {
    // The order of these calls is the order of the issues in the result; no check depends on what
    // an earlier one found.
    check_steps();
    check_duplicate_ids();
    check_edges();
    check_incompatible_roles();
    for (const FlowStep& step : guide_.steps) {
      if (const CollectFields* box = step.form_box()) check_form_box(*box);
    }
    if (guide_.layout) check_layout(*guide_.layout);
    return std::move(issues_);
  }

 private:
  template <class... Args>
  void add(std::string_view pattern, const Args&... args) {
    issues_.push_back({guide_.id, fill(pattern, {as_text(args)...})});
  }

  bool is_known_field(std::string_view id) const { return known_fields_.contains(id); }
  bool is_form_box_id(std::string_view id) const { return form_box_ids_.contains(id); }

  // First pass: legacy steps, and what each FormBox collects.
  void check_steps() {
    for (std::size_t i = 0; i < guide_.steps.size(); ++i) {
      const FlowStep& step = guide_.steps[i];
      if (std::holds_alternative<DecideNextStep>(step.kind)) {
        add("step[{}] uses legacy decide-next-step; migrate to FormBox + edges (ADR-0033)", i);
      } else if (std::holds_alternative<ApplySubjectChange>(step.kind)) {
        add("step[{}] uses legacy apply-subject-change; migrate to FormBox + edges (ADR-0033)", i);
      } else {
        // The dereference relies on a step that is neither legacy kind holding a FormBox; a
        // further step kind would need its own branch above.
        check_collected_fields(*step.form_box(), i);
      }
    }
  }

  void check_collected_fields(const CollectFields& box, std::size_t i) {
    const std::string name = box.id ? *box.id : "step[" + std::to_string(i) + "]";
    if (!box.id || box.id->empty()) add("FormBox step[{}] is missing a stable id", i);
    for (const std::string& field : box.fields) {
      if (!field.empty() && !is_known_field(field))
        add("FormBox '{}' references unknown field '{}'", name, field);
    }
    if (box.fields.empty() && box.show.empty() && !may_collect_nothing(box)) {
      add("FormBox '{}' must collect at least one field (or display-only field)", name);
    }
    for (const KnownRef& ref : box.show) {
      if (is_unknown_own_field(ref)) add("FormBox '{}' show references unknown field '{}'", name, ref.field);
    }
    for (const KnownPrefill& prefill : box.prefill) {
      if (!prefill.target.empty() && !is_known_field(prefill.target)) {
        add("FormBox '{}' prefill target unknown field '{}'", name, prefill.target);
      }
      if (is_unknown_own_field(prefill.from)) {
        add("FormBox '{}' prefill from unknown field '{}'", name, prefill.from.field);
      }
    }
  }

  bool is_unknown_own_field(const KnownRef& ref) const {
    return refers_to_own_guide(ref) && !ref.field.empty() && !is_known_field(ref.field);
  }

  void check_duplicate_ids() {
    std::unordered_set<std::string_view> seen;
    for (const FlowStep& step : guide_.steps) {
      const CollectFields* box = step.form_box();
      if (box == nullptr || !box->id || box->id->empty()) continue;
      // The first box with an id passes and each later one adds an issue, so three boxes sharing
      // an id give two.
      if (!seen.insert(*box->id).second) add("duplicate FormBox id '{}'", *box->id);
    }
  }

  void check_edges() {
    for (const FlowEdge& edge : guide_.edges) {
      if (!is_form_box_id(edge.from)) add("edge from unknown FormBox '{}'", edge.from);
      if (!is_form_box_id(edge.to)) add("edge to unknown FormBox '{}'", edge.to);
    }
  }

  // A role that some FormBox uses counts as known here even when guide.roles lacks it: check_role
  // reports that gap at the box, and the pair does not repeat it.
  bool is_declared_or_used(std::string_view role) const {
    return declared_roles_.contains(role) || used_roles_.contains(role);
  }

  void check_incompatible_roles() {
    std::set<std::pair<std::string, std::string>> pairs;
    for (std::size_t j = 0; j < guide_.incompatibleRoles.size(); ++j) {
      const RoleIncompatibility& pair = guide_.incompatibleRoles[j];
      const std::string_view a = trim(pair.a);
      const std::string_view b = trim(pair.b);
      if (a.empty() || b.empty()) {
        add("incompatibleRoles[{}] has an empty role name", j);
        continue;
      }
      // Both names are trimmed by now, so "Editor" and " Editor " are the same role. Such a pair,
      // like one with an empty name, is skipped before the duplicate test and does not enter
      // `pairs`.
      if (a == b) {
        add("incompatibleRoles[{}] roles must be different ('{}')", j, a);
        continue;
      }
      for (std::string_view role : {a, b}) {
        if (!is_declared_or_used(role))
          add("incompatibleRoles[{}] role '{}' is not declared in flowGuide.roles", j, role);
      }
      if (!pairs.insert(normalize_role_pair(pair.a, pair.b)).second) {
        add("incompatibleRoles[{}] duplicates pair '{}' / '{}'", j, a, b);
      }
    }
  }

  // Fifth pass: every check of one FormBox before the next FormBox.
  void check_form_box(const CollectFields& box) {
    check_role(box);
    // The graph is looked up by id, so a box without one is left out of the choice and join
    // checks; check_steps has already reported the missing id.
    if (box.id) check_system_role_on_choice(box, *box.id);
    if (box.assignmentStrategy && !is_known_strategy(*box.assignmentStrategy)) {
      add("FormBox '{}' unknown assignmentStrategy '{}'", box.id.value_or("?"), *box.assignmentStrategy);
    }
    if (box.id) {
      check_join_amounts(box, *box.id);
      check_triggers(box, *box.id);
    }
  }

  void check_role(const CollectFields& box) {
    if (!box.role) return;
    const std::string_view role = trim(*box.role);
    if (role.empty()) {
      add("FormBox '{}' has empty role", box.id.value_or("?"));
    } else if (!is_system_role(role) && !declared_roles_.contains(role)) {
      add("FormBox '{}' role '{}' is not declared in flowGuide.roles", box.id.value_or("?"), *box.role);
    }
  }

  // A System role cannot pick a choice, so a Publish or Unpublish step that needs one is stuck.
  void check_system_role_on_choice(const CollectFields& box, const std::string& id) {
    if (!box.role || !is_system_role(trim(*box.role))) return;
    if (!is_publish_collect_step(box.publish, box.unpublish, box.role, box.label) && !is_unpublish_step(box))
      return;
    const PathBounds bounds = path_bounds(graph_, graph_.node(id));
    // Always edges count towards the minimum. With choose_min 2 and one Always edge, one more pick
    // is needed, which is reported; with choose_min 1 that edge is enough. A box with no outgoing
    // edge has nothing to pick.
    if (bounds.out_count > 0 && bounds.choose_min > bounds.always_out_count) {
      add("FormBox '{}' requires a Choice pick on Continue and must use a non-System role", id);
    }
  }

  void check_join_amounts(const CollectFields& box, const std::string& id) {
    const FlowGraph::Node node = graph_.node(id);
    const JoinThresholds join = join_thresholds(graph_, node);
    const std::uint64_t k = join.inbound;
    // With fewer than two inbound edges there is nothing to join, so the amounts are not checked,
    // even when set.
    if (k < 2) return;
    const std::uint64_t always_in = join.always_in;
    const std::optional<std::uint64_t> c = box.continueAmount;
    const std::optional<std::uint64_t> x = box.cancelAmount;
    if (c && (*c == 0 || *c > k)) add("FormBox '{}' continueAmount {} is outside 1\u2026{}", id, *c, k);
    if (x && (*x == 0 || *x > k)) add("FormBox '{}' cancelAmount {} is outside 1\u2026{}", id, *x, k);
    if (c && x && *c > *x) add("FormBox '{}' continueAmount {} is greater than cancelAmount {}", id, *c, *x);
    // From here the thresholds from join_thresholds are used, not the raw amounts, so both tests
    // also run on a box that sets neither. With two Always inbound edges, a cancel threshold of 1
    // is reported and 2 is accepted.
    const std::uint64_t cancel_t = join.cancel_at;
    const std::uint64_t continue_t = join.continue_at;
    if (always_in > cancel_t) {
      add("FormBox '{}' cancelAmount {} leaves Always inbound edges unreachable (alwaysInCount={})", id,
          cancel_t, always_in);
    }
    // If at most 2 of the inbound edges can be activated together, a continue threshold of 3 could
    // not be reached and is reported.
    const std::uint64_t most = max_co_activatable_inbounds(graph_, node);
    if (continue_t > most) {
      add("FormBox '{}' continueAmount {} exceeds maximum co-activatable inbounds ({})", id, continue_t,
          most);
    }
  }

  void check_triggers(const CollectFields& box, const std::string& id) {
    std::size_t waits = 0;
    for (std::size_t t = 0; t < box.triggers.size(); ++t) {
      const FormBoxTrigger& trigger = box.triggers[t];
      if (trim(trigger.definitionId).empty()) {
        add("FormBox '{}' trigger[{}] missing definitionId", id, t);
      } else if (!PackageId::parse(trigger.definitionId)) {
        add("FormBox '{}' trigger[{}] definitionId '{}' is not a package id", id, t, trigger.definitionId);
      }
      // Counted even when the trigger's definitionId was reported above. Two or more wait triggers
      // give one issue for the box, with their number.
      if (trigger.mode == FormBoxTriggerMode::Wait) ++waits;
    }
    if (waits >= 2) add("FormBox '{}' may have at most one wait-mode trigger (has {})", id, waits);
  }

  void check_layout(const FlowGuideLayout& layout) {
    for (const auto& [key, point] : layout.steps) {
      if (!is_form_box_id(key)) add("layout.steps references unknown FormBox '{}'", key);
    }
    for (const auto& [key, field] : layout.fields) {
      if (!is_known_field(key)) add("layout.fields references unknown field '{}'", key);
      if (!is_form_box_id(field.stepId))
        add("layout.fields '{}' references unknown FormBox '{}'", key, field.stepId);
    }
  }

  const FlowGuide& guide_;
  const KnownFieldIds& known_fields_;
  const FlowGraph graph_;
  std::unordered_set<std::string_view> form_box_ids_;
  std::set<std::string_view> declared_roles_;
  std::set<std::string_view> used_roles_;
  std::vector<GuideIssue> issues_;
};

}  // namespace

bool is_publish_form_label(const std::optional<std::string>& label) {
  return label_names(label, "publish");
}

bool is_unpublish_form_label(const std::optional<std::string>& label) {
  return label_names(label, "unpublish");
}

// Unpublish signs win over publish ones, and an Edit or Details label overrides the flag: publish
// = true with the label "Edit draft" gives false, while the label "Publish now" is enough without
// the flag. The role can rule a step out but does not make it a Publish step.
bool is_publish_collect_step(bool publish, bool unpublish, const std::optional<std::string>& role,
                             const std::optional<std::string>& label) {
  if (unpublish || is_unpublish_form_label(label)) return false;
  if (role && trim(*role) == system_unpublish_role) return false;
  if (label_names(label, "edit") || label_names(label, "details")) return false;
  return publish || is_publish_form_label(label);
}

// Wider than is_publish_collect_step: a flag, a matching label or the plain System role is enough
// by itself, so a box with publish set and the label "Edit" passes here though that predicate
// rejects it.
bool may_collect_nothing(const CollectFields& box) {
  return box.unpublish || is_unpublish_form_label(box.label) || box.publish ||
         is_publish_form_label(box.label) || trimmed_role(box) == system_role;
}

std::vector<GuideIssue> validate_flow_guide(const FlowGuide& guide, const KnownFieldIds& known_fields) {
  return GuideChecker(guide, known_fields).run();
}

std::vector<GuideIssue> validate_thing_guides(const ThingTypeVersion& thing) {
  KnownFieldIds known;
  for (const FieldDef& field : thing.fields) known.insert(field.fieldId);
  // Affordance ids count as field ids here, so a FormBox may list one among its fields without an
  // unknown-field issue.
  for (const CreateAffordance& affordance : thing.create_affordances) known.insert(affordance.id);
  std::vector<GuideIssue> issues;
  for (const FlowGuide& guide : thing.flowGuides) {
    std::ranges::move(validate_flow_guide(guide, known), std::back_inserter(issues));
  }
  std::ranges::move(validate_balances_with_pairing(thing), std::back_inserter(issues));
  return issues;
}

}  // namespace definition_kernel
