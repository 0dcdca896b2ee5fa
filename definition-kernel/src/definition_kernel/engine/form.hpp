#pragma once
// The form of a FlowGuide run: what the user sees and may decide at the run's current FormBoxes.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "definition_kernel/engine/assignment.hpp"
#include "definition_kernel/engine/flow.hpp"
#include "definition_kernel/engine/resolve.hpp"
#include "definition_kernel/engine/validate.hpp"

namespace definition_kernel {

class FlowGraph;
class PreparedDefinition;

struct FormDecision {
  std::string id;  // "stay:{box}" or "continue:{box}"
  std::string label;
  std::string from_form_box;
  std::vector<std::string> advance_to;  // empty in a derived form
  std::vector<Violation> blocking;      // usable exactly when empty
  bool advances = false;

  friend bool operator==(const FormDecision&, const FormDecision&) = default;
};

struct CreateAffordanceItem {
  std::string id;
  std::optional<std::string> label;

  friend bool operator==(const CreateAffordanceItem&, const CreateAffordanceItem&) = default;
};

struct FormLayoutItem {
  struct Field {
    ResolvedField field;
    friend bool operator==(const Field&, const Field&) = default;
  };
  // Shown read-only.
  struct DisplayField {
    ResolvedField field;
    friend bool operator==(const DisplayField&, const DisplayField&) = default;
  };
  using CreateAffordance = CreateAffordanceItem;

  std::variant<Field, DisplayField, CreateAffordance> item;

  const std::string& id() const;
  const std::optional<std::string>& label() const;
  // "field", "display-field" or "create-affordance".
  std::string_view wire_kind() const;

  friend bool operator==(const FormLayoutItem&, const FormLayoutItem&) = default;
};

struct ChoiceOption {
  std::string to;
  std::string label;

  friend bool operator==(const ChoiceOption&, const ChoiceOption&) = default;
};

struct FormBoxAssignmentView {
  std::optional<std::string> role;
  std::string strategy_id;
  std::vector<std::string> offered_install_ids;
  std::vector<std::string> allocated_install_ids;

  friend bool operator==(const FormBoxAssignmentView&, const FormBoxAssignmentView&) = default;
};

struct ActiveFormBox {
  std::string id;
  std::optional<std::string> label;
  std::optional<std::string> role;
  bool publish = false;
  bool unpublish = false;
  std::vector<ResolvedField> fields;
  std::vector<FormLayoutItem> layout;
  std::vector<ChoiceOption> always_options;
  std::vector<ChoiceOption> choice_options;
  bool can_continue_without_choice = false;
  std::uint32_t choose_min = 1;
  std::uint32_t choose_max = 0;
  std::uint32_t always_out_count = 0;
  std::uint32_t out_count = 0;
  FormBoxAssignmentView assignment;
  std::vector<FormDecision> decisions;
  std::map<std::string, json> prefill_seeds;

  friend bool operator==(const ActiveFormBox&, const ActiveFormBox&) = default;
};

// FormBox id to its display label. The same for every form of a guide, so the forms of a planned
// guide share one map; compared by content.
class FormBoxLabels {
 public:
  using Map = std::map<std::string, std::string>;

  FormBoxLabels() = default;
  explicit FormBoxLabels(Map labels) : labels_(std::make_shared<const Map>(std::move(labels))) {}

  const Map& map() const { return labels_ ? *labels_ : empty_map(); }
  bool empty() const { return map().empty(); }

  friend bool operator==(const FormBoxLabels& a, const FormBoxLabels& b) { return a.map() == b.map(); }
  friend bool operator==(const FormBoxLabels& a, const Map& b) { return a.map() == b; }

 private:
  static const Map& empty_map();
  std::shared_ptr<const Map> labels_;
};

struct FormSpec {
  std::string flow_guide_id;  // "@none" without a FlowGuide
  std::optional<std::string> flow_guide_label;
  std::optional<std::string> collect_label;
  std::vector<ResolvedField> fields;
  std::vector<FormLayoutItem> layout;
  std::optional<std::string> decide_label;  // always absent
  std::vector<FormDecision> decisions;
  std::vector<ActiveFormBox> active_boxes;
  FormBoxStatuses form_progress;
  FormBoxLabels form_box_labels;
  bool run_completed = false;

  friend bool operator==(const FormSpec&, const FormSpec&) = default;
};

// FormBox id to the install that claimed it.
using FormBoxClaims = std::map<std::string, std::string>;

// Shape and Invariant violations block a commit; the other levels only inform.
bool violation_blocks_commit(const Violation& violation);

FormSpec derive_next_form_with_roles(const ResolvedDefinition& definition, const FieldValues& values,
                                     const RunProgress* progress,
                                     const std::vector<RoleBinding>& role_bindings,
                                     const FormBoxClaims* form_box_claims);
// The same on a definition whose guides are planned already; the form takes over `progress`.
FormSpec derive_next_form_with_roles(const PreparedDefinition& definition, const FieldValues& values,
                                     std::optional<RunProgress> progress,
                                     const std::vector<RoleBinding>& role_bindings,
                                     const FormBoxClaims* form_box_claims);
// The display label of every FormBox of `guide` (of a shared id, the first one's), by id.
FormBoxLabels form_box_labels(const FlowGuide& guide, const FlowGraph& graph);

// The trimmed label of the first FormBox with `id`, or `id` when it has none (or a blank one).
std::string form_box_display_label(const std::vector<FlowStep>& steps, std::string_view id);
ChoiceOption edge_target_option(const std::vector<FlowStep>& steps, const FlowEdge& edge);
// A create affordance with `id`, else the resolved field with that id, else nothing.
std::optional<FormLayoutItem> resolve_edit_layout_item(const ResolvedDefinition& definition,
                                                       std::string_view id);
bool is_unpublish_collect_step(bool publish, bool unpublish, const std::optional<std::string>& role,
                               const std::optional<std::string>& label);

}  // namespace definition_kernel
