#include "dodozir_avezedi_vid/form_projection.hpp"

#include <optional>
#include <string>

#include "platform/text.hpp"

namespace dodozir_avezedi_vid {

namespace dk = definition_kernel;

namespace {

ordered_json text_or_null(const std::optional<std::string>& text) {
  return text ? ordered_json(*text) : ordered_json(nullptr);
}

// The form's own names for shape kinds: strings are "text" and timestamps "Date" here, unlike in
// documents.
std::string_view shape_kind_out(dk::Shape::Kind kind) {
  switch (kind) {
    case dk::Shape::Kind::Null: return "null";
    case dk::Shape::Kind::Boolean: return "boolean";
    case dk::Shape::Kind::Integer: return "integer";
    case dk::Shape::Kind::Decimal: return "decimal";
    case dk::Shape::Kind::String: return "text";
    case dk::Shape::Kind::Timestamp: return "Date";
    case dk::Shape::Kind::ThingReference: return "thing-reference";
    case dk::Shape::Kind::Record: return "record";
    case dk::Shape::Kind::List: return "list";
  }
  return "null";
}

const dk::Rule* first_rule(const dk::ResolvedField& field, std::string_view kind) {
  for (const auto& rule : field.rules)
    if (rule.rule == kind) return &rule;
  return nullptr;
}

ordered_json field_out(const dk::ResolvedField& field) {
  const dk::Rule* one_of = first_rule(field, "one-of");
  ordered_json options = nullptr;
  if (one_of != nullptr && one_of->options) {
    options = ordered_json::array();
    for (const auto& option : *one_of->options) options.push_back(ordered_json(option));
  }
  ordered_json out;
  out["fieldId"] = field.field_id;
  out["label"] = text_or_null(field.label);
  out["help"] = text_or_null(field.help);
  out["required"] = first_rule(field, "required") != nullptr;
  out["shapeKind"] = shape_kind_out(field.shape.kind);
  out["options"] = std::move(options);
  return out;
}

// An object from a map whose keys are unique and already in byte order. The entries go straight into
// the object's storage: an insert by key would search the whole object each time.
template <class Map, class F>
ordered_json map_out(const Map& map, F&& value_of) {
  ordered_json out = ordered_json::object();
  auto& entries = static_cast<ordered_json::object_t::Container&>(out.get_ref<ordered_json::object_t&>());
  entries.reserve(map.size());
  for (const auto& [key, value] : map) entries.emplace_back(key, value_of(value));
  return out;
}

template <class T, class F>
ordered_json list_out(const std::vector<T>& items, F&& one) {
  ordered_json out = ordered_json::array();
  for (const auto& item : items) out.push_back(one(item));
  return out;
}

ordered_json text_list(const std::vector<std::string>& texts) {
  return list_out(texts, [](const std::string& t) { return ordered_json(t); });
}

ordered_json choice_out(const dk::ChoiceOption& option) {
  ordered_json out;
  out["to"] = option.to;
  out["label"] = option.label;
  return out;
}

ordered_json assignment_out(const dk::FormBoxAssignmentView& view) {
  ordered_json out;
  out["role"] = text_or_null(view.role);
  out["strategyId"] = view.strategy_id;
  out["offeredInstallIds"] = text_list(view.offered_install_ids);
  out["allocatedInstallIds"] = text_list(view.allocated_install_ids);
  return out;
}

ordered_json active_box_out(const dk::ActiveFormBox& box) {
  ordered_json out;
  out["id"] = box.id;
  out["label"] = text_or_null(box.label);
  out["role"] = text_or_null(box.role);
  out["publish"] = box.publish;
  out["fields"] = list_out(box.fields, field_out);
  out["layout"] = list_out(box.layout, layout_out);
  out["alwaysOptions"] = list_out(box.always_options, choice_out);
  out["choiceOptions"] = list_out(box.choice_options, choice_out);
  out["canContinueWithoutChoice"] = box.can_continue_without_choice;
  out["chooseMin"] = box.choose_min;
  out["chooseMax"] = box.choose_max;
  out["alwaysOutCount"] = box.always_out_count;
  out["outCount"] = box.out_count;
  out["assignment"] = assignment_out(box.assignment);
  out["decisions"] = list_out(box.decisions, decision_out);
  return out;
}

ordered_json violation_out(const dk::Violation& violation) {
  ordered_json out;
  out["fieldId"] = violation.field_id;
  out["path"] = text_or_null(violation.path);
  out["rule"] = violation.rule;
  out["level"] = platform::text::ascii_lower(dk::level_name(violation.level));
  out["message"] = violation.message;
  return out;
}

ordered_json trigger_intent_out(const dk::FormBoxTriggerIntent& intent) {
  ordered_json out;
  out["fromFormBox"] = intent.from_form_box;
  out["definitionId"] = intent.definition_id;
  out["mode"] = intent.mode == dk::FormBoxTriggerMode::Wait ? "wait" : "oneWay";
  out["label"] = text_or_null(intent.label);
  return out;
}

}  // namespace

ordered_json form_out(const dk::FormSpec& form) {
  ordered_json out;
  out["flowGuideId"] = form.flow_guide_id;
  out["flowGuideLabel"] = text_or_null(form.flow_guide_label);
  out["collectLabel"] = text_or_null(form.collect_label);
  out["fields"] = list_out(form.fields, field_out);
  out["layout"] = list_out(form.layout, layout_out);
  out["decideLabel"] = text_or_null(form.decide_label);
  out["decisions"] = list_out(form.decisions, decision_out);
  out["activeBoxes"] = list_out(form.active_boxes, active_box_out);
  out["formProgress"] = progress_out(form.form_progress);
  out["formBoxLabels"] = map_out(form.form_box_labels, [](const std::string& label) { return label; });
  out["runCompleted"] = form.run_completed;
  return out;
}

ordered_json progress_out(const dk::FormBoxStatuses& statuses) {
  return map_out(statuses, dk::form_box_status_text);
}

ordered_json layout_out(const dk::FormLayoutItem& item) {
  ordered_json out;
  out["kind"] = item.wire_kind();
  out["id"] = item.id();
  out["label"] = text_or_null(item.label());
  return out;
}

ordered_json decision_out(const dk::FormDecision& decision) {
  ordered_json out;
  out["id"] = decision.id;
  out["label"] = decision.label;
  out["fromFormBox"] = decision.from_form_box;
  out["advances"] = decision.advances;
  out["advanceTo"] = text_list(decision.advance_to);
  out["enabled"] = decision.blocking.empty();
  out["blocking"] = violations_out(decision.blocking);
  return out;
}

ordered_json violations_out(const std::vector<dk::Violation>& violations) {
  return list_out(violations, violation_out);
}

ordered_json trigger_intents_out(const std::vector<dk::FormBoxTriggerIntent>& intents) {
  return list_out(intents, trigger_intent_out);
}

ordered_json form_box_stats_out(const std::vector<dataset_publish::FormBoxStats>& stats) {
  return list_out(stats, [](const dataset_publish::FormBoxStats& entry) {
    ordered_json out;
    out["formBoxId"] = entry.form_box_id;
    out["countByStatus"] = map_out(entry.counts, [](std::uint64_t count) { return count; });
    return out;
  });
}

}  // namespace dodozir_avezedi_vid
