/*
 * Writes the engine's form, progress, violations and trigger intents as compact JSON for the page,
 * straight into a CompactWriter without building a tree. The small writers nest: write_form calls
 * the field, layout, decision and active box writers, and those share write_list, write_map and
 * text_or_null. Keys appear in the order of the calls, and each key must be followed by exactly
 * one value, so a conditional value needs a null branch. form_box_stats_out is the exception and
 * returns a JSON tree.
 */
#include "dodozir_avezedi_vid/form_projection.hpp"

#include <optional>
#include <string>

#include "platform/text.hpp"

namespace dodozir_avezedi_vid {

namespace dk = definition_kernel;

namespace {

// Call it right after the key. A missing text becomes null so that the key is still present, while
// an empty text stays "".
void text_or_null(CompactWriter& out, const std::optional<std::string>& text) {
  if (text)
    out.string(*text);
  else
    out.null();
}

// The form's own names for shape kinds: strings are "text" and timestamps "Date" here, unlike in
// documents.
std::string_view shape_kind_out(dk::Shape::Kind kind) {
  // There is no default case, so a compiler can warn when a new kind is not handled. The return
  // after the switch only serves a value outside the listed kinds.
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

// The pointer leads into the field's own rules and is good only as long as the field is. Null
// means that no rule of that kind exists.
const dk::Rule* first_rule(const dk::ResolvedField& field, std::string_view kind) {
  for (const auto& rule : field.rules)
    if (rule.rule == kind) return &rule;
  return nullptr;
}

// `one` gets the writer and an item and must write exactly one value, since the array takes each
// call as one element. An empty vector gives [].
template <class T, class F>
void write_list(CompactWriter& out, const std::vector<T>& items, F&& one) {
  out.begin_array();
  for (const auto& item : items) one(out, item);
  out.end_array();
}

void write_texts(CompactWriter& out, const std::vector<std::string>& texts) {
  write_list(out, texts, [](CompactWriter& o, const std::string& text) { o.string(text); });
}

// An object from a map whose keys are unique and in byte order, with `write_value` for each value.
template <class Map, class F>
void write_map(CompactWriter& out, const Map& map, F&& write_value) {
  out.begin_object();
  for (const auto& [key, value] : map) {
    out.key(key);
    write_value(out, value);
  }
  out.end_object();
}

// The rules are not sent as such; the page gets only what is drawn from them here, namely required
// and options.
void write_field(CompactWriter& out, const dk::ResolvedField& field) {
  const dk::Rule* one_of = first_rule(field, "one-of");
  out.begin_object();
  out.key("fieldId").string(field.field_id);
  out.key("label");
  text_or_null(out, field.label);
  out.key("help");
  text_or_null(out, field.help);
  // The presence of the rule decides: a field with the rules "required" and "one-of" gives true,
  // one with "one-of" alone gives false.
  out.key("required").boolean(first_rule(field, "required") != nullptr);
  out.key("shapeKind").string(shape_kind_out(field.shape.kind));
  out.key("options");
  // Only the first "one-of" rule counts. Null means there is no such rule or it has no option
  // list, while a rule with an empty list gives []. Options are written as JSON values, so the
  // number 3 stays 3 and does not become "3".
  if (one_of != nullptr && one_of->options)
    write_list(out, *one_of->options, [](CompactWriter& o, const json& option) { o.value(option); });
  else
    out.null();
  out.end_object();
}

void write_layout_item(CompactWriter& out, const dk::FormLayoutItem& item) {
  out.begin_object();
  out.key("kind").string(item.wire_kind());
  out.key("id").string(item.id());
  out.key("label");
  text_or_null(out, item.label());
  out.end_object();
}

void write_violation(CompactWriter& out, const dk::Violation& violation) {
  out.begin_object();
  out.key("fieldId").string(violation.field_id);
  out.key("path");
  text_or_null(out, violation.path);
  out.key("rule").string(violation.rule);
  // The level goes out in lower case whatever the case of the engine's name for it.
  out.key("level").string(platform::text::ascii_lower(dk::level_name(violation.level)));
  out.key("message").string(violation.message);
  out.end_object();
}

void write_decision(CompactWriter& out, const dk::FormDecision& decision) {
  out.begin_object();
  out.key("id").string(decision.id);
  out.key("label").string(decision.label);
  out.key("fromFormBox").string(decision.from_form_box);
  out.key("advances").boolean(decision.advances);
  out.key("advanceTo");
  write_texts(out, decision.advance_to);
  // Not stored but derived: a decision is enabled exactly when no violation blocks it. The same
  // violations follow under "blocking", so the two keys cannot disagree.
  out.key("enabled").boolean(decision.blocking.empty());
  out.key("blocking");
  write_violations(out, decision.blocking);
  out.end_object();
}

void write_choice(CompactWriter& out, const dk::ChoiceOption& option) {
  out.begin_object();
  out.key("to").string(option.to);
  out.key("label").string(option.label);
  out.end_object();
}

void write_assignment(CompactWriter& out, const dk::FormBoxAssignmentView& view) {
  out.begin_object();
  out.key("role");
  text_or_null(out, view.role);
  out.key("strategyId").string(view.strategy_id);
  out.key("offeredInstallIds");
  write_texts(out, view.offered_install_ids);
  out.key("allocatedInstallIds");
  write_texts(out, view.allocated_install_ids);
  out.end_object();
}

// Fields, layout and decisions use the same writers as the whole form, so a change to one of those
// writers changes both places. The choice limits and out counts are passed on as the engine
// computed them.
void write_active_box(CompactWriter& out, const dk::ActiveFormBox& box) {
  out.begin_object();
  out.key("id").string(box.id);
  out.key("label");
  text_or_null(out, box.label);
  out.key("role");
  text_or_null(out, box.role);
  out.key("publish").boolean(box.publish);
  out.key("fields");
  write_list(out, box.fields, write_field);
  out.key("layout");
  write_list(out, box.layout, write_layout_item);
  out.key("alwaysOptions");
  write_list(out, box.always_options, write_choice);
  out.key("choiceOptions");
  write_list(out, box.choice_options, write_choice);
  out.key("canContinueWithoutChoice").boolean(box.can_continue_without_choice);
  out.key("chooseMin").number(box.choose_min);
  out.key("chooseMax").number(box.choose_max);
  out.key("alwaysOutCount").number(box.always_out_count);
  out.key("outCount").number(box.out_count);
  out.key("assignment");
  write_assignment(out, box.assignment);
  out.key("decisions");
  write_list(out, box.decisions, write_decision);
  out.end_object();
}

void write_trigger_intent(CompactWriter& out, const dk::FormBoxTriggerIntent& intent) {
  out.begin_object();
  out.key("fromFormBox").string(intent.from_form_box);
  out.key("definitionId").string(intent.definition_id);
  // Wait is the only mode tested for, so a mode added to the engine later would go out as "oneWay"
  // until it gets its own case here.
  out.key("mode").string(intent.mode == dk::FormBoxTriggerMode::Wait ? "wait" : "oneWay");
  out.key("label");
  text_or_null(out, intent.label);
  out.end_object();
}

}  // namespace

// The top-level fields, layout and decisions stand beside those of each active box; both sets are
// written and neither is filtered against the other.
void write_form(CompactWriter& out, const dk::FormSpec& form) {
  out.begin_object();
  out.key("flowGuideId").string(form.flow_guide_id);
  out.key("flowGuideLabel");
  text_or_null(out, form.flow_guide_label);
  out.key("collectLabel");
  text_or_null(out, form.collect_label);
  out.key("fields");
  write_list(out, form.fields, write_field);
  out.key("layout");
  write_list(out, form.layout, write_layout_item);
  out.key("decideLabel");
  text_or_null(out, form.decide_label);
  out.key("decisions");
  write_list(out, form.decisions, write_decision);
  out.key("activeBoxes");
  write_list(out, form.active_boxes, write_active_box);
  out.key("formProgress");
  // Goes through the public writer, so progress inside a form has the same shape as progress
  // written alone.
  write_progress(out, form.form_progress);
  out.key("formBoxLabels");
  write_map(out, form.form_box_labels.map(), [](CompactWriter& o, const std::string& label) { o.string(label); });
  out.key("runCompleted").boolean(form.run_completed);
  out.end_object();
}

// Gives one object with the map's keys as members and each status as its text; an empty map gives
// {}.
void write_progress(CompactWriter& out, const dk::FormBoxStatuses& statuses) {
  write_map(out, statuses, [](CompactWriter& o, dk::FormBoxStatus status) { o.string(dk::form_box_status_text(status)); });
}

void write_violations(CompactWriter& out, const std::vector<dk::Violation>& violations) {
  write_list(out, violations, write_violation);
}

void write_trigger_intents(CompactWriter& out, const std::vector<dk::FormBoxTriggerIntent>& intents) {
  write_list(out, intents, write_trigger_intent);
}

// Gives one record per entry, in the order received. A box without counts still appears, with {}
// under "countByStatus".
ordered_json form_box_stats_out(const std::vector<dataset_publish::FormBoxStats>& stats) {
  ordered_json out = ordered_json::array();
  for (const auto& entry : stats) {
    ordered_json counts = ordered_json::object();
    // The counts are keyed uniquely and in byte order already: appended, not inserted by key.
    auto& entries = static_cast<ordered_json::object_t::Container&>(counts.get_ref<ordered_json::object_t&>());
    // An insert by key would first search the entries already there: four statuses would cost 0 +
    // 1 + 2 + 3 = 6 comparisons. Appending skips that search, so a status present twice in the
    // source would also appear twice in the object.
    for (const auto& [status, count] : entry.counts) entries.emplace_back(status, count);
    ordered_json record;
    record["formBoxId"] = entry.form_box_id;
    // `entries` refers into `counts`, so the filling has to be finished before this move.
    record["countByStatus"] = std::move(counts);
    out.push_back(std::move(record));
  }
  return out;
}

}  // namespace dodozir_avezedi_vid
