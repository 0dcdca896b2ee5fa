/*
 * Reads and writes one step of a flow guide, whose kind is named by its op. read_flow_step first
 * checks that the value is an object or array, then finds the op, and only then calls the reader
 * for that kind, which reads the remaining members and wraps them in a FlowStep. Writing goes the
 * other way: a write_kind overload produces the members and write_flow_step adds the op. The name
 * tables at the top tie JSON text to variant and enum positions, so their order is part of the
 * logic.
 */
#include "definition_kernel/model/flow_step.hpp"

#include <span>
#include <string_view>

#include "definition_kernel/model/model_records.hpp"
#include "platform/json_record.hpp"

namespace definition_kernel {

namespace {

using namespace model_records;

// Index order is the variant's order.
constexpr std::string_view op_names[] = {"collect-fields", "decide-next-step", "apply-subject-change"};
// The older name first, as the error text lists them; index 0 and 1 both mean OneWay.
constexpr std::string_view mode_names[] = {"fireAndForget", "oneWay", "wait"};
// The tag, read before the contents.
constexpr std::string_view op_key[] = {"op"};

// A step's contents are read from the buffered step, hence the nested context throughout.
Result<FormBoxTriggerMode> read_trigger_mode(const json& v) {
  auto index = rec::read_unit_enum(v, mode_names, rec::Context::nested);
  if (!index) return std::unexpected(std::move(index.error()));
  // Three names fold into two modes: indexes 0 and 1 give OneWay, 2 gives Wait. The spelling is
  // not kept, so a trigger read with "fireAndForget" is written back as "oneWay".
  return *index == 2 ? FormBoxTriggerMode::Wait : FormBoxTriggerMode::OneWay;
}

Result<FormBoxTrigger> read_trigger(const json& v) {
  static const rec::Member members[] = {
      {{"definitionId"}, true, rec::into(&FormBoxTrigger::definitionId, rec::read_string)},
      {{"mode"}, true, rec::into(&FormBoxTrigger::mode, read_trigger_mode)},
      {{"label"}, false, rec::into(&FormBoxTrigger::label, rec::read_optional_string)},
  };
  return rec::read_new<FormBoxTrigger>(v, nested_shape("struct FormBoxTrigger"), members);
}

Result<FlowDecision> read_decision(const json& v) {
  static const rec::Member members[] = {
      {{"id"}, true, rec::into(&FlowDecision::id, rec::read_string)},
      {{"label"}, false, rec::into(&FlowDecision::label, rec::read_optional_string)},
      {{"transitionTo"}, false, rec::into(&FlowDecision::transitionTo, rec::read_optional_string)},
  };
  return rec::read_new<FlowDecision>(v, nested_shape("struct FlowDecision"), members);
}

// Wraps the number reader so that its result is an optional, the type of the four count members;
// this keeps an absent count apart from 0.
Result<std::optional<std::uint32_t>> read_count(const json& v) {
  return rec::read_optional(v, rec::read_u32);
}

// Reads the members after the op. No step has a required member, so no length text is needed.
template <class Kind>
Result<FlowStep> read_contents(const json& v, std::span<const rec::Member> members) {
  auto shape = nested_shape("internally tagged enum FlowStep");
  // In the array form the op sits at index 0, where read_op takes it, so the members start at
  // index 1: in ["decide-next-step", "s1"] the id is "s1".
  shape.array_offset = 1;
  // In the object form the op is still among the keys, though it has no row in the member tables.
  // Naming it here tells the record reader to pass over it.
  shape.skip_keys = op_key;
  auto read = rec::read_new<Kind>(v, shape, members);
  // The error is rewrapped because a Result of one kind is a different type from the
  // Result<FlowStep> returned here.
  if (!read) return std::unexpected(std::move(read.error()));
  return FlowStep{std::move(*read)};
}

Result<FlowStep> read_collect_fields(const json& v) {
  // Some rows accept several spellings for one member, so "unlockNumber": 2 and "chooseMin": 2
  // both set chooseMin to 2. The writer uses just the first spelling of each row, so an older key
  // is replaced on the way out.
  static const rec::Member members[] = {
      {{"id"}, false, rec::into(&CollectFields::id, rec::read_optional_string)},
      {{"fields"}, false, rec::into(&CollectFields::fields, rec::read_string_list)},
      {{"show"}, false, rec::into_list(&CollectFields::show, read_known_ref)},
      {{"prefill"}, false, rec::into_list(&CollectFields::prefill, read_known_prefill)},
      {{"layoutOrder"}, false, rec::into(&CollectFields::layoutOrder, rec::read_string_list)},
      {{"label"}, false, rec::into(&CollectFields::label, rec::read_optional_string)},
      {{"role"}, false, rec::into(&CollectFields::role, rec::read_optional_string)},
      {{"publish"}, false, rec::into(&CollectFields::publish, rec::read_bool)},
      {{"unpublish"}, false, rec::into(&CollectFields::unpublish, rec::read_bool)},
      {{"assignmentStrategy", "assignment-strategy"},
       false,
       rec::into(&CollectFields::assignmentStrategy, rec::read_optional_string)},
      {{"chooseMin", "choose-min", "unlockNumber", "unlock-number"},
       false,
       rec::into(&CollectFields::chooseMin, read_count)},
      {{"chooseMax", "choose-max", "maxNumber", "max-number"},
       false,
       rec::into(&CollectFields::chooseMax, read_count)},
      {{"continueAmount", "continue-amount", "enableNumber", "enable-number"},
       false,
       rec::into(&CollectFields::continueAmount, read_count)},
      {{"cancelAmount", "cancel-amount", "cancelNumber", "cancel-number"},
       false,
       rec::into(&CollectFields::cancelAmount, read_count)},
      {{"triggers"}, false, rec::into_list(&CollectFields::triggers, read_trigger)},
  };
  return read_contents<CollectFields>(v, members);
}

Result<FlowStep> read_decide_next_step(const json& v) {
  static const rec::Member members[] = {
      {{"id"}, false, rec::into(&DecideNextStep::id, rec::read_optional_string)},
      {{"label"}, false, rec::into(&DecideNextStep::label, rec::read_optional_string)},
      {{"options"}, false, rec::into_list(&DecideNextStep::options, read_decision)},
  };
  return read_contents<DecideNextStep>(v, members);
}

Result<FlowStep> read_apply_subject_change(const json& v) {
  static const rec::Member members[] = {
      {{"id"}, false, rec::into(&ApplySubjectChange::id, rec::read_optional_string)},
      {{"transitionTo", "transition-to"}, false, rec::into(&ApplySubjectChange::transitionTo, rec::read_optional_string)},
  };
  return read_contents<ApplySubjectChange>(v, members);
}

// The op comes first in both forms, before any other entry is looked at.
Result<std::size_t> read_op(const json& v) {
  // Stays null when an object has no "op" or an array is empty, so {} and [] give the same
  // missing-field error. An op that is present but null is not missing: it goes on to the
  // identifier reader.
  const json* op = nullptr;
  if (v.is_object()) {
    if (auto it = v.find("op"); it != v.end()) op = &*it;
  } else if (!v.empty()) {
    op = &v.front();
  }
  if (op == nullptr) return std::unexpected(rec::missing_field("op"));
  // The result is a position in op_names, which read_flow_step switches on.
  return rec::read_variant_identifier(*op, op_names, rec::Context::direct);
}

json write_trigger(const FormBoxTrigger& trigger) {
  json out = {{"definitionId", trigger.definitionId}, {"mode", std::string(trigger_mode_text(trigger.mode))}};
  put_optional(out, "label", trigger.label);
  return out;
}

json write_decision(const FlowDecision& decision) {
  json out = {{"id", decision.id}};
  put_optional(out, "label", decision.label);
  put_optional(out, "transitionTo", decision.transitionTo);
  return out;
}

// The overloads of write_kind are chosen by the type held in the variant, so a new step kind
// without one fails to compile in write_flow_step. None of them writes the op.
json write_kind(const CollectFields& box) {
  json out = {{"fields", box.fields}};
  put_optional(out, "id", box.id);
  put_nonempty(out, "show", box.show, write_known_ref);
  put_nonempty(out, "prefill", box.prefill, write_known_prefill);
  put_nonempty(out, "layoutOrder", box.layoutOrder);
  put_optional(out, "label", box.label);
  put_optional(out, "role", box.role);
  // A false flag is left out. Reading such a step back leaves the struct's default, which is
  // false, so nothing is lost.
  if (box.publish) out["publish"] = true;
  if (box.unpublish) out["unpublish"] = true;
  put_optional(out, "assignmentStrategy", box.assignmentStrategy);
  put_optional(out, "chooseMin", box.chooseMin);
  put_optional(out, "chooseMax", box.chooseMax);
  put_optional(out, "continueAmount", box.continueAmount);
  put_optional(out, "cancelAmount", box.cancelAmount);
  put_nonempty(out, "triggers", box.triggers, write_trigger);
  return out;
}

json write_kind(const DecideNextStep& step) {
  // Options are set even when there are none, as fields are for a FormBox; the other members are
  // optional.
  json out = {{"options", list_of(step.options, write_decision)}};
  put_optional(out, "id", step.id);
  put_optional(out, "label", step.label);
  return out;
}

json write_kind(const ApplySubjectChange& step) {
  // With neither member set this is {}, and the step is written with its op alone.
  json out = json::object();
  put_optional(out, "id", step.id);
  put_optional(out, "transitionTo", step.transitionTo);
  return out;
}

}  // namespace

std::string_view trigger_mode_text(FormBoxTriggerMode mode) {
  // Gives one text per mode, so the older name accepted on reading is never produced.
  return mode == FormBoxTriggerMode::Wait ? "wait" : "oneWay";
}

const std::optional<std::string>& FlowStep::id() const {
  // The return type is spelled out so that the lambda yields a reference to the id inside the
  // step, not to a temporary copy. It works for every kind because each has an id of the same
  // optional type.
  return std::visit([](const auto& step) -> const std::optional<std::string>& { return step.id; }, kind);
}

std::string_view step_op_text(const FlowStep& step) {
  // Relies on op_names having the order of the variant's alternatives: a DecideNextStep has index
  // 1 and gives "decide-next-step".
  return op_names[step.kind.index()];
}

Result<FlowStep> read_flow_step(const json& v) {
  // Must come before read_op, which tells only objects from non-objects and would treat a string
  // or number as an array.
  if (!v.is_object() && !v.is_array()) {
    return std::unexpected(rec::invalid_type(v, "internally tagged enum FlowStep"));
  }
  auto op = read_op(v);
  if (!op) return std::unexpected(std::move(op.error()));
  // The cases are positions in op_names. The default stands for index 2, the only one left, so a
  // fourth op needs a case of its own or it would be read as a subject change.
  switch (*op) {
    case 0:
      return read_collect_fields(v);
    case 1:
      return read_decide_next_step(v);
    default:
      return read_apply_subject_change(v);
  }
}

json write_flow_step(const FlowStep& step) {
  json out = std::visit([](const auto& kind) { return write_kind(kind); }, step.kind);
  // Added after the members, for all kinds in one place. An ApplySubjectChange with transitionTo
  // "done" becomes an object with "transitionTo": "done" and "op": "apply-subject-change".
  out["op"] = std::string(step_op_text(step));
  return out;
}

}  // namespace definition_kernel
