/*
 * Derives the form to show for a thing from its resolved definition and an optional run. It
 * selects the guide, uses the guide's initial run when the given one does not fit, and builds a
 * view of each active or waiting FormBox with its layout, options, decisions, assignment and
 * prefill seeds. Both public overloads end in form_from_run and differ in whether the guide's plan
 * is built on the spot or taken from the prepared definition. One GuideIndex serves all boxes of a
 * derivation and only holds references, so the plan, values and definition must outlive it.
 */
#include "definition_kernel/engine/form.hpp"

#include <set>

#include "definition_kernel/engine/flow_graph.hpp"
#include "definition_kernel/engine/form_box_rules.hpp"
#include "definition_kernel/engine/known.hpp"
#include "definition_kernel/engine/prepared_definition.hpp"
#include "platform/text.hpp"

namespace definition_kernel {
namespace {

using platform::text::ascii_lower;
using platform::text::is_blank;
using platform::text::trim;

// Only editable fields are collected; display fields and create affordances appear in the layout
// alone.
std::vector<ResolvedField> field_items(const std::vector<FormLayoutItem>& layout) {
  std::vector<ResolvedField> out;
  for (const auto& item : layout)
    if (const auto* f = std::get_if<FormLayoutItem::Field>(&item.item)) out.push_back(f->field);
  return out;
}

// The trimmed label of `box`, or `id` when there is no box or its label is absent or blank.
std::string label_or_id(const CollectFields* box, std::string_view id) {
  if (box && box->label && !is_blank(*box->label)) return std::string(trim(*box->label));
  return std::string(id);
}

// The edge's trimmed label, else what `target_label` gives for the edge's target.
template <class TargetLabel>
ChoiceOption option_of(const FlowEdge& edge, TargetLabel target_label) {
  if (edge.label && !is_blank(*edge.label)) return {edge.to, std::string(trim(*edge.label))};
  return {edge.to, target_label(edge.to)};
}

std::vector<Violation> blocking_violations(const FieldValues& values, const ResolvedDefinition& definition) {
  return only_blocking(validate_thing(values, definition).violations);
}

// The display label of the FormBox `id` as the graph knows it.
std::string display_label(const FlowGraph& graph, std::string_view id) {
  // An id the graph does not know has no box, so its label is the id itself.
  const auto node = graph.node(id);
  return label_or_id(node == FlowGraph::npos ? nullptr : graph.form_box(node), id);
}

// What one derivation looks up repeatedly: the guide's plan, and the thing's blocking violations.
struct GuideIndex {
  const GuidePlan& plan;
  const FlowGraph& graph;
  const FieldValues& values;
  const ResolvedDefinition& definition;

  GuideIndex(const GuidePlan& p, const FieldValues& v, const ResolvedDefinition& d)
      : plan(p), graph(p.graph()), values(v), definition(d) {}

  // Every terminal FormBox carries the same list, so the thing is validated at most once.
  const std::vector<Violation>& thing_blocking() const {
    // The optional, not the list, records that validation ran, so an empty result is kept as well
    // and not computed again.
    if (!thing_blocking_) thing_blocking_ = blocking_violations(values, definition);
    return *thing_blocking_;
  }

  std::string display_label(std::string_view id) const { return definition_kernel::display_label(graph, id); }
  ChoiceOption option(const FlowEdge& edge) const {
    return option_of(edge, [this](std::string_view to) { return display_label(to); });
  }
  // The pointers refer to the guide's own edges, in guide order and with self-loops included;
  // box_decisions needs those self-loops to find its stay edge.
  std::vector<const FlowEdge*> outgoing(std::string_view box) const {
    std::vector<const FlowEdge*> out;
    const auto node = graph.node(box);
    if (node == FlowGraph::npos) return out;
    for (auto e : graph.out_edges(node)) out.push_back(&graph.edge(e));
    return out;
  }

 private:
  // Filled by the const thing_blocking on its first call, hence mutable.
  mutable std::optional<std::vector<Violation>> thing_blocking_;
};

std::optional<std::string> box_label(const GuideIndex& index, const CollectFields& step,
                                     const std::string& id, bool waiting) {
  // A waiting box gets a label in every case: with none of its own, box b1 reads "b1 (waiting)".
  if (waiting) return label_or_id(&step, id) + " (waiting)";
  // The step's own label is passed on untrimmed. The graph is asked only when it is absent, which
  // matters when an earlier step with the same id carries the label.
  if (step.label) return step.label;
  std::string display = index.display_label(id);
  // A display label equal to the id adds nothing, so it is reported as no label.
  if (display != id) return display;
  return std::nullopt;
}

// The order of the tests sets the priority: unpublish first, then an "edit" or "details" label,
// then a "publish" label, and the step's flag last. A step labelled "edit" therefore does not
// publish even with its flag set.
bool box_publishes(const CollectFields& step, bool unpublish) {
  if (unpublish) return false;
  if (label_names(step.label, "edit") || label_names(step.label, "details")) return false;
  if (label_names(step.label, "publish")) return true;
  return step.publish;
}

std::vector<FormLayoutItem> resolve_form_box_layout(const ResolvedDefinition& definition,
                                                    const CollectFields& step) {
  std::vector<std::string_view> display_ids;
  for (const auto& ref : step.show)
    if (refers_to_own_guide(ref)) display_ids.push_back(ref.field);
  const std::set<std::string_view> editable(step.fields.begin(), step.fields.end());
  const std::set<std::string_view> shown(display_ids.begin(), display_ids.end());

  // The first mention of an id fixes its place: layoutOrder {c}, shown {a} and fields {a, b, c}
  // give the order c, a, b.
  std::vector<std::string_view> candidates(step.layoutOrder.begin(), step.layoutOrder.end());
  candidates.insert(candidates.end(), display_ids.begin(), display_ids.end());
  candidates.insert(candidates.end(), step.fields.begin(), step.fields.end());

  std::vector<FormLayoutItem> layout;
  std::set<std::string_view> taken;
  for (auto id : candidates) {
    if (!taken.insert(id).second) continue;
    // Editable is tested before shown, so a field listed as both can be edited. An id that only
    // layoutOrder names matches neither and adds nothing.
    if (editable.contains(id)) {
      if (auto item = resolve_edit_layout_item(definition, id)) layout.push_back(std::move(*item));
    } else if (shown.contains(id)) {
      if (const auto* field = find_field(definition.fields, id))
        layout.push_back({FormLayoutItem::DisplayField{*field}});
    }
  }
  return layout;
}

FormBoxAssignmentView assignment_view(const CollectFields& step, const std::string& id,
                                      const std::vector<RoleBinding>& role_bindings,
                                      const FormBoxClaims* claims) {
  // Without a role the view stays empty, and neither bindings nor claims are consulted.
  if (!step.role) return {};
  const RoleBinding* binding = nullptr;
  // The first binding for the role wins when several name it.
  for (const auto& b : role_bindings)
    if (b.role == *step.role) {
      binding = &b;
      break;
    }
  // The binding's strategy overrides the step's, and the step's overrides this default.
  std::string strategy = "offer-all";
  if (binding && binding->strategy)
    strategy = *binding->strategy;
  else if (step.assignmentStrategy)
    strategy = *step.assignmentStrategy;
  // A named const vector gives both arms of the conditional below the same type, so the candidates
  // are passed by reference and not copied into a temporary.
  static const std::vector<std::string> no_candidates;
  std::optional<std::string> claim;
  if (claims)
    if (auto it = claims->find(id); it != claims->end()) claim = it->second;
  auto resolved =
      resolve_assignment(strategy, binding ? binding->candidate_install_ids : no_candidates, claim);
  // A strategy that cannot be resolved, such as "direct" without candidates, does not fail the
  // form: its name is shown with nothing offered or allocated.
  if (!resolved) return {step.role, strategy, {}, {}};
  return {step.role, resolved->strategy_id, resolved->offered_install_ids, resolved->allocated_install_ids};
}

std::vector<FormDecision> box_decisions(const GuideIndex& index, const ActiveFormBox& box) {
  std::vector<FormDecision> decisions;
  for (const auto* edge : index.outgoing(box.id)) {
    // At most one stay decision is made, from the first choice edge that leads back to the box,
    // and it comes before the continue.
    if (edge->kind == FlowEdgeKind::Choice && edge->to == box.id) {
      decisions.push_back({"stay:" + box.id, edge->label.value_or("Keep as draft"), box.id, {}, {}, false});
      break;
    }
  }
  FormDecision advance{"continue:" + box.id, "Continue", box.id, {}, {}, true};
  // Reads the option lists, so active_box must fill them before it asks for decisions. A box whose
  // only outgoing edge is a choice self-loop is terminal too.
  const bool terminal = box.choice_options.empty() && box.always_options.empty();
  // Only a terminal continue carries the thing's blocking violations; for other boxes the list
  // stays empty and this box triggers no validation.
  if (terminal) advance.blocking = index.thing_blocking();
  decisions.push_back(std::move(advance));
  return decisions;
}

ActiveFormBox active_box(const GuideIndex& index, const CollectFields& step, const std::string& id,
                         bool waiting, const ResolvedDefinition& definition, const FieldValues& values,
                         const std::vector<RoleBinding>& role_bindings, const FormBoxClaims* claims) {
  ActiveFormBox box;
  box.id = id;
  box.label = box_label(index, step, id, waiting);
  box.role = step.role;
  box.unpublish = is_unpublish_collect_step(step.publish, step.unpublish, step.role, step.label);
  // Needs box.unpublish from the line above, since an unpublishing box must not publish as well.
  box.publish = box_publishes(step, box.unpublish);
  box.layout = resolve_form_box_layout(definition, step);
  box.fields = field_items(box.layout);

  const PathBounds bounds = path_bounds(index.graph, index.graph.node(id), step);
  box.choose_min = bounds.choose_min;
  box.choose_max = bounds.choose_max;
  box.always_out_count = bounds.always_out_count;
  box.out_count = bounds.out_count;

  for (const auto* edge : index.outgoing(id)) {
    // An always edge is listed even when it loops back, while a choice self-loop is left out here
    // and shows up only as the stay decision.
    if (edge->kind == FlowEdgeKind::Always)
      box.always_options.push_back(index.option(*edge));
    else if (edge->to != id)
      box.choice_options.push_back(index.option(*edge));
  }
  // True when the always edges alone meet the minimum: with choices present and one always edge, a
  // choose_min of 1 passes and a choose_min of 2 does not.
  box.can_continue_without_choice =
      !waiting && (box.choice_options.empty() || box.choose_min <= box.always_out_count);
  // A waiting box offers no way on: its options are emptied and it gets no decisions, though the
  // bounds and counts filled in above remain.
  if (waiting) {
    box.always_options.clear();
    box.choice_options.clear();
  } else {
    box.decisions = box_decisions(index, box);
  }
  box.assignment = assignment_view(step, id, role_bindings, claims);
  box.prefill_seeds = resolve_prefill_seeds(KnownSources{values, nullptr}, step.prefill);
  return box;
}

FormSpec form_from_run(const ResolvedDefinition& definition, const GuidePlan& plan, RunProgress progress,
                       const FieldValues& values, const std::vector<RoleBinding>& role_bindings,
                       const FormBoxClaims* claims) {
  const FlowGuide& guide = plan.guide();
  const GuideIndex index(plan, values, definition);
  const std::vector<std::string> active = progress.active_ids();
  // The set views the strings in `active`, so that vector must stay unchanged while the loop runs.
  const std::set<std::string_view> active_set(active.begin(), active.end());

  FormSpec form;
  std::vector<std::string> combined;
  std::set<std::string_view> combined_set;
  for (const auto& step : guide.steps) {
    const auto* fb = step.form_box();
    // Walking the steps puts the boxes in guide order and not in the id order of active_ids. Steps
    // that share an active id each get a view.
    if (!fb || !fb->id || !active_set.contains(*fb->id)) continue;
    // The first active box that has a label names the whole form.
    if (!form.collect_label && fb->label) form.collect_label = fb->label;
    // A field used by several active boxes enters the joint layout once, at its first mention.
    for (const auto& f : fb->fields)
      if (combined_set.insert(f).second) combined.push_back(f);
    auto status = progress.statuses.find(*fb->id);
    const bool waiting = status != progress.statuses.end() && status->second == FormBoxStatus::Waiting;
    form.active_boxes.push_back(
        active_box(index, *fb, *fb->id, waiting, definition, values, role_bindings, claims));
    const auto& decisions = form.active_boxes.back().decisions;
    form.decisions.insert(form.decisions.end(), decisions.begin(), decisions.end());
  }
  // The joint layout is built from editable ids only, and an id the definition does not know is
  // skipped.
  for (const auto& id : combined)
    if (auto item = resolve_edit_layout_item(definition, id)) form.layout.push_back(std::move(*item));
  form.fields = field_items(form.layout);
  form.flow_guide_id = guide.id;
  form.flow_guide_label = guide.label;
  form.run_completed = progress.run_completed();
  // Moving the statuses out must come after run_completed and the loop, which both read them.
  form.form_progress = std::move(progress.statuses);
  form.form_box_labels = plan.form_box_labels();
  return form;
}

FormSpec form_without_guide() {
  FormSpec none;
  // Without a guide there is nothing to walk through, so the form has no boxes and its run counts
  // as completed.
  none.flow_guide_id = "@none";
  none.run_completed = true;
  return none;
}

// The run a form shows: the given one when it belongs to `guide` and has statuses, else the
// guide's initial run.
RunProgress run_to_show(const FlowGuide& guide, std::optional<RunProgress> progress) {
  // A run of another guide, or one without statuses, is replaced without an error.
  if (progress && guide.id == progress->guide_id && !progress->statuses.empty()) return std::move(*progress);
  return initial_run_progress(guide);
}

// The view points into `progress`, so it must be used before the run is moved on, as both callers
// do.
std::optional<std::string_view> guide_id_of(const std::optional<RunProgress>& progress) {
  return progress ? std::optional<std::string_view>(progress->guide_id) : std::nullopt;
}

}  // namespace

// Field and display-field items answer with their field's id, an affordance with its own. The
// reference is valid only as long as this item.
const std::string& FormLayoutItem::id() const {
  return std::visit(
      [](const auto& v) -> const std::string& {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, CreateAffordance>)
          return v.id;
        else
          return v.field.field_id;
      },
      item);
}

const std::optional<std::string>& FormLayoutItem::label() const {
  return std::visit(
      [](const auto& v) -> const std::optional<std::string>& {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, CreateAffordance>)
          return v.label;
        else
          return v.field.label;
      },
      item);
}

std::string_view FormLayoutItem::wire_kind() const {
  // The cases follow the order of the variant's alternatives, so reordering those would change the
  // names sent out.
  switch (item.index()) {
    case 0:
      return "field";
    case 1:
      return "display-field";
    default:
      return "create-affordance";
  }
}

bool violation_blocks_commit(const Violation& violation) {
  return level_blocks(violation.level);
}

std::string form_box_display_label(const std::vector<FlowStep>& steps, std::string_view id) {
  // Scans the steps where display_label asks the graph; both take the first step with the id, so
  // their labels agree.
  return label_or_id(first_form_box(steps, id), id);
}

ChoiceOption edge_target_option(const std::vector<FlowStep>& steps, const FlowEdge& edge) {
  return option_of(edge, [&](std::string_view to) { return form_box_display_label(steps, to); });
}

std::optional<FormLayoutItem> resolve_edit_layout_item(const ResolvedDefinition& definition,
                                                       std::string_view id) {
  // Affordances are searched first, so one that shares its id with a field hides that field.
  for (const auto& affordance : definition.create_affordances)
    if (affordance.id == id) return FormLayoutItem{CreateAffordanceItem{affordance.id, affordance.label}};
  if (const auto* field = find_field(definition.fields, id)) return FormLayoutItem{FormLayoutItem::Field{*field}};
  return std::nullopt;
}

bool is_unpublish_collect_step(bool publish, bool unpublish, const std::optional<std::string>& role,
                               const std::optional<std::string>& label) {
  // Either flag settles the matter before label or role is looked at; with both set the answer is
  // true.
  if (publish || unpublish) return unpublish;
  if (label_names(label, "unpublish")) return true;
  if (label_names(label, "publish")) return false;
  // The last resort, when neither flags nor label decide: the trimmed role must match exactly,
  // case included.
  return role && trim(*role) == "System (Unpublish)";
}

FormSpec derive_next_form_with_roles(const ResolvedDefinition& definition, const FieldValues& values,
                                     const RunProgress* progress,
                                     const std::vector<RoleBinding>& role_bindings,
                                     const FormBoxClaims* form_box_claims) {
  // Tested before the selection below, because select_flow_guide returns null for an empty list
  // and its result is dereferenced at once.
  if (definition.flow_guides.empty()) return form_without_guide();
  // Copied because run_to_show consumes its argument, while the caller's run must stay as it is.
  std::optional<RunProgress> run = progress ? std::optional<RunProgress>(*progress) : std::nullopt;
  const FlowGuide& guide = *select_flow_guide(definition, guide_id_of(run));
  const GuidePlan plan(guide);
  return form_from_run(definition, plan, run_to_show(guide, std::move(run)), values, role_bindings,
                       form_box_claims);
}

FormSpec derive_next_form_with_roles(const PreparedDefinition& prepared, const FieldValues& values,
                                     std::optional<RunProgress> progress,
                                     const std::vector<RoleBinding>& role_bindings,
                                     const FormBoxClaims* form_box_claims) {
  const ResolvedDefinition& definition = prepared.resolved();
  if (definition.flow_guides.empty()) return form_without_guide();
  const FlowGuide& guide = *select_flow_guide(definition, guide_id_of(progress));
  return form_from_run(definition, prepared.plan(guide), run_to_show(guide, std::move(progress)), values,
                       role_bindings, form_box_claims);
}

FormBoxLabels form_box_labels(const FlowGuide& guide, const FlowGraph& graph) {
  FormBoxLabels::Map labels;
  // Each id gets one entry even when steps share it, and steps without an id are left out. The
  // label comes from the first step with that id, so skipping repeats loses nothing.
  for (const auto& step : guide.steps)
    if (const auto* fb = step.form_box(); fb && fb->id && !labels.contains(*fb->id))
      labels.emplace(*fb->id, display_label(graph, *fb->id));
  return FormBoxLabels(std::move(labels));
}

const FormBoxLabels::Map& FormBoxLabels::empty_map() {
  // A static local, so the returned reference stays valid after the call and each caller shares
  // the same empty map.
  static const Map none;
  return none;
}

}  // namespace definition_kernel
