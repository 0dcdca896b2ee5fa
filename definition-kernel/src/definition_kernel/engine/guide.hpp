#pragma once
// Checks of a thing type's FlowGuides, and the rewrite of older guides into FormBoxes.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "definition_kernel/model/document.hpp"
#include "definition_kernel/model/flow_guide.hpp"
#include "definition_kernel/engine/guide_issue.hpp"

namespace definition_kernel {

// Field ids a guide may refer to: the thing's field ids and create-affordance ids, untrimmed.
using KnownFieldIds = std::set<std::string, std::less<>>;

// Every problem of every guide of the thing, then those of balance pairing. Never fails.
std::vector<GuideIssue> validate_thing_guides(const ThingTypeVersion& thing);
// Every problem of one guide, in pass order; each issue's path is the guide's id as written.
std::vector<GuideIssue> validate_flow_guide(const FlowGuide& guide, const KnownFieldIds& known_fields);

// "publish" or "publish …" after trimming, in any ASCII letter case.
bool is_publish_form_label(const std::optional<std::string>& label);
// "unpublish" or "unpublish …" after trimming, in any ASCII letter case.
bool is_unpublish_form_label(const std::optional<std::string>& label);
bool is_publish_collect_step(bool publish, bool unpublish, const std::optional<std::string>& role,
                             const std::optional<std::string>& label);
// A FormBox that is allowed to collect no field at all: one marked as a Publish or Unpublish step by
// flag or label, or worked on by the role "System".
bool may_collect_nothing(const CollectFields& box);

// A copy of the thing with each guide migrated; everything else unchanged.
ThingTypeVersion migrate_thing_guides(const ThingTypeVersion& thing);
// An exact copy of a guide already made of FormBoxes with ids, else the guide rebuilt as FormBoxes
// chained by "always" edges. migrate(migrate(g)) == migrate(g).
FlowGuide migrate_guide_to_formboxes(const FlowGuide& guide);

}  // namespace definition_kernel
