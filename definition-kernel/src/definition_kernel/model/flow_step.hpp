/*
 * Models a step as a variant of three plain structs, with FlowStep as the wrapper that callers
 * hold. The JSON op is not stored: it follows from which alternative is held, so the two can't
 * disagree. Reading accepts an object or an array whose first entry is the op, while writing
 * produces an object.
 */
#pragma once
// FlowGuide steps: the FormBox ("collect-fields") and two older step kinds.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "definition_kernel/model/known_ref.hpp"

namespace definition_kernel {

// Only two modes exist although three names can be read; the older "fireAndForget" ends up as
// OneWay.
enum class FormBoxTriggerMode : std::uint8_t { OneWay, Wait };

// "oneWay" or "wait".
std::string_view trigger_mode_text(FormBoxTriggerMode mode);

struct FormBoxTrigger {
  std::string definitionId;
  FormBoxTriggerMode mode = FormBoxTriggerMode::OneWay;
  std::optional<std::string> label;

  friend bool operator==(const FormBoxTrigger&, const FormBoxTrigger&) = default;
};

struct FlowDecision {
  std::string id;
  std::optional<std::string> label;
  std::optional<std::string> transitionTo;

  friend bool operator==(const FlowDecision&, const FlowDecision&) = default;
};

// The FormBox.
struct CollectFields {
  std::optional<std::string> id;
  std::vector<std::string> fields;
  std::vector<KnownRef> show;
  std::vector<KnownPrefill> prefill;
  std::vector<std::string> layoutOrder;
  std::optional<std::string> label;
  std::optional<std::string> role;
  // Both flags are written only when true, so false and a missing key mean the same.
  bool publish = false;
  bool unpublish = false;
  std::optional<std::string> assignmentStrategy;
  // The counts are stored as given, and nothing here checks them against each other: a chooseMin
  // above chooseMax can be held.
  std::optional<std::uint32_t> chooseMin;
  std::optional<std::uint32_t> chooseMax;
  std::optional<std::uint32_t> continueAmount;
  std::optional<std::uint32_t> cancelAmount;
  std::vector<FormBoxTrigger> triggers;

  friend bool operator==(const CollectFields&, const CollectFields&) = default;
};

struct DecideNextStep {
  std::optional<std::string> id;
  std::optional<std::string> label;
  std::vector<FlowDecision> options;

  friend bool operator==(const DecideNextStep&, const DecideNextStep&) = default;
};

struct ApplySubjectChange {
  std::optional<std::string> id;
  std::optional<std::string> transitionTo;

  friend bool operator==(const ApplySubjectChange&, const ApplySubjectChange&) = default;
};

// A default FlowStep holds an empty CollectFields, the first alternative. Reordering the
// alternatives would shift the index that step_op_text uses to find the name.
struct FlowStep {
  using CollectFields = definition_kernel::CollectFields;
  using DecideNextStep = definition_kernel::DecideNextStep;
  using ApplySubjectChange = definition_kernel::ApplySubjectChange;

  // Index order: 0 "collect-fields", 1 "decide-next-step", 2 "apply-subject-change".
  std::variant<CollectFields, DecideNextStep, ApplySubjectChange> kind;

  bool is_form_box() const { return std::holds_alternative<CollectFields>(kind); }
  // Null when the step is of another kind, so test the result before use. The pointer leads into
  // this step and is no longer valid once kind is given another alternative.
  const CollectFields* form_box() const { return std::get_if<CollectFields>(&kind); }
  // The same lookup for changing a FormBox in place.
  CollectFields* form_box() { return std::get_if<CollectFields>(&kind); }
  // The step's id, whatever its kind.
  const std::optional<std::string>& id() const;

  // Steps of different kinds are never equal, even when their ids and labels match.
  friend bool operator==(const FlowStep&, const FlowStep&) = default;
};

// "collect-fields", "decide-next-step", "apply-subject-change".
std::string_view step_op_text(const FlowStep& step);

Result<FlowStep> read_flow_step(const json& v);
json write_flow_step(const FlowStep& step);

}  // namespace definition_kernel
