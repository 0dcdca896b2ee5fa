// What the canvas takes from the editing model, in one place.
export { dedupeEdges, edgesBetweenForms, edgesByEnd } from "../model/flow-edges.ts";
export { documentToFlowGraph, flowGraphToDocument } from "../model/flow-graph.ts";
export type { FlowGraph, FlowGraphEdge, FlowGraphNode } from "../model/flow-graph.ts";
export { isAutoFormLabel, nextUnnamedFormLabel } from "../model/form-names.ts";
export { formsToRemove, holdsNothingOfTheUser } from "../model/empty-forms.ts";
export { findGuide, formBoxesOf, updateGuide, mapSteps } from "../model/guide.ts";
export { newUuid } from "../model/ids.ts";
export type { Json, JsonObject } from "../model/json.ts";
export { sameJsonText } from "../model/json.ts";
export { normalizeFlowGuides } from "../model/normalize.ts";
export {
  clampChoiceBounds,
  clampJoinAmounts,
  countIncoming,
  countOutgoing,
  incomingBadgeText,
  joinAmountWarning,
  needsHumanChoice,
  pathBadgeText,
} from "../model/path-bounds.ts";
export {
  fixSystemRoles,
  isPublishStep,
  isUnpublishStep,
  pruneRoles,
  setFormRole,
  roleInitials,
  roleName,
  systemRoleAllowed,
  touchRole,
} from "../model/roles.ts";
export { replaceField } from "../model/document-ops.ts";
