import { removePublishField, movePublishField } from "../../model/document-ops.ts";
import { findFormBox, stepId } from "../../model/guide.ts";
import { member, textOf, textsOf, withKeys, type JsonObject } from "../../model/json.ts";
import { formRows, freshnessOf, moveFormRow } from "../../model/known-values.ts";
import { isPublishBox, isUnpublishBox, setFormRole, SYSTEM_ROLE, systemRoleAllowed } from "../../model/roles.ts";
import { clipText, trim } from "../../model/text.ts";
import { fieldCaption, WorkflowSection } from "./DefinitionView.tsx";
import { FieldCard } from "./FieldCard.tsx";
import { IncompatibleRoles } from "./IncompatibleRoles.tsx";
import type { InspectorContext } from "./inspector-context.ts";
import { KnownValueSections, TriggersSection } from "./KnownValues.tsx";

// The heading shows at most this many characters of a name; the stylesheet cuts it to one line.
const TITLE_CHARS = 200;

const STRATEGIES: [string, string][] = [
  ["", "Default (offer-all)"],
  ["direct", "direct (WRP-1)"],
  ["offer-all", "offer-all (WRP-2)"],
  ["deferred", "deferred (WRP-3)"],
  ["pull-claim", "pull-claim (WRP-21/22)"],
];

const PUBLISH_HINTS = {
  allowed:
    "Listing publishes automatically when this step activates. System is allowed because Continue needs no Choice pick (terminal or Always unlocks). For a human gate before listing, add a prior Form for that role.",
  human:
    "Listing publishes automatically when this step activates. Assign a non-System role so someone can choose the next form. For a human confirmation before listing, add a prior Form for that role.",
};
const UNPUBLISH_HINTS = {
  allowed:
    "Withdraws automatically when this step activates. System is allowed because Continue needs no Choice pick. For a human gate before withdraw, add a prior Form for that role.",
  human:
    "Withdraws automatically when this step activates. Assign a non-System role so someone can choose the next form. For a human gate before withdraw, add a prior Form for that role.",
};

interface StepProps {
  context: InspectorContext;
  step: JsonObject;
  formId: string;
}

// The role is written when the input is left, not while typing: a half-typed role would otherwise
// join the guide's role list.
function RoleInput({ context, step, formId, systemAllowed, hint }: StepProps & { systemAllowed: boolean; hint?: string }) {
  const guide = context.guide;
  const roles = textsOf(guide && member(guide, "roles")).filter((r) => r !== SYSTEM_ROLE);
  const suggestions = systemAllowed ? [SYSTEM_ROLE, ...roles] : roles;
  const commit = () => {
    const typed = context.typedRole;
    context.setTypedRole(null);
    if (!guide || typed === null) return;
    const next = setFormRole(guide, formId, typed);
    if (next !== guide) context.writeGuide(next);
  };
  return (
    <>
      <label className="inspector-field">
        Role
        <input
          list="flowguide-roles"
          placeholder="Starter"
          value={context.typedRole ?? textOf(member(step, "role")) ?? ""}
          onChange={(event) => context.setTypedRole(event.target.value)}
          onBlur={commit}
        />
      </label>
      <datalist id="flowguide-roles">
        {suggestions.map((role, i) => (
          <option key={`${i}:${role}`} value={role} />
        ))}
      </datalist>
      {hint !== undefined && <p className="inspector-hint">{hint}</p>}
    </>
  );
}

function MoveButtons({ label, first, last, onMove }: { label: string; first: boolean; last: boolean; onMove: (delta: number) => void }) {
  return (
    <>
      <button type="button" className="btn-sm" disabled={first} aria-label={`Move ${label} up`} onClick={() => onMove(-1)}>
        ↑
      </button>
      <button type="button" className="btn-sm" disabled={last} aria-label={`Move ${label} down`} onClick={() => onMove(1)}>
        ↓
      </button>
    </>
  );
}

function knownFieldIds(context: InspectorContext, step: JsonObject): string[] {
  return textsOf(member(step, "fields")).filter((id) => context.fields.has(id));
}

function PublishVariant({ context, step, formId, systemAllowed }: StepProps & { systemAllowed: boolean }) {
  const fields = knownFieldIds(context, step);
  return (
    <>
      <RoleInput context={context} step={step} formId={formId} systemAllowed={systemAllowed} hint={systemAllowed ? PUBLISH_HINTS.allowed : PUBLISH_HINTS.human} />
      <section className="inspector-section">
        <h3>Fields to publish</h3>
        <p className="inspector-hint">
          Drag fields from a Form onto this Publish box on the canvas, or reorder below. Order is the listing confirmation / public preview order.
          Projections stay linked to their home Form — no edge is created.
        </p>
        {fields.length === 0 ? (
          <p className="inspector-hint">No fields projected yet.</p>
        ) : (
          <div className="inspector-projection-list">
            {fields.map((id, index) => {
              const label = fieldCaption(context, id);
              return (
                <div key={id} className="inspector-projection-row">
                  <span>{label}</span>
                  <MoveButtons
                    label={label}
                    first={index === 0}
                    last={index === fields.length - 1}
                    onMove={(delta) => context.edit("movePublishField", (d, g) => movePublishField(d, formId, id, delta, g))}
                  />
                  <button
                    type="button"
                    className="btn-sm"
                    aria-label={`Remove ${label} from Publish`}
                    onClick={() => context.edit("removePublishField", (d, g) => removePublishField(d, formId, id, g))}
                  >
                    Remove
                  </button>
                </div>
              );
            })}
          </div>
        )}
      </section>
    </>
  );
}

function UnpublishVariant({ context, step, formId, systemAllowed }: StepProps & { systemAllowed: boolean }) {
  return (
    <>
      <RoleInput context={context} step={step} formId={formId} systemAllowed={systemAllowed} hint={systemAllowed ? UNPUBLISH_HINTS.allowed : UNPUBLISH_HINTS.human} />
      <section className="inspector-section">
        <h3>Unpublish behavior</h3>
        <p className="inspector-hint">No fields can be dragged into this step. It is an optional partner to a corresponding Publish box.</p>
      </section>
      <section className="inspector-section">
        <p className="inspector-hint">Moving to this step soft-unpublishes the Thing (public dataplane tombstone; payload remains immutable).</p>
      </section>
    </>
  );
}

function OrdinaryVariant({ context, step, formId }: StepProps) {
  const strategy = textOf(member(step, "assignmentStrategy")) ?? "";
  const rows = formRows({ fields: member(step, "fields"), show: member(step, "show"), layoutOrder: member(step, "layoutOrder") }).filter(
    (row) => context.fields.has(row.fieldId),
  );
  const fields = knownFieldIds(context, step);
  const strategies = STRATEGIES.some(([value]) => value === strategy) ? STRATEGIES : [...STRATEGIES, [strategy, strategy] as [string, string]];
  return (
    <>
      <RoleInput context={context} step={step} formId={formId} systemAllowed={false} />
      <label className="inspector-field">
        Assignment strategy
        <select
          value={strategy}
          onChange={(event) => context.writeStep(formId, (s) => withKeys(s, { assignmentStrategy: event.target.value === "" ? undefined : event.target.value }))}
        >
          {strategies.map(([value, caption]) => (
            <option key={value} value={value}>
              {caption}
            </option>
          ))}
        </select>
      </label>
      <TriggersSection context={context} step={step} formId={formId} />
      <section className="inspector-section">
        <h3>Form layout</h3>
        <p className="inspector-hint">
          Drag fields on the canvas, or use ↑↓ here. Orvane Forms use this order (editable fields and Show known values for this process together).
        </p>
        {rows.length === 0 ? (
          <p className="inspector-hint">No rows on this form yet.</p>
        ) : (
          rows.map((row, index) => {
            const label = fieldCaption(context, row.fieldId);
            return (
              <div key={row.fieldId} className="inspector-projection-row">
                <span>
                  {label}
                  {row.mode === "show" ? ` · show (${freshnessOf(row.known)})` : ""}
                </span>
                <MoveButtons
                  label={label}
                  first={index === 0}
                  last={index === rows.length - 1}
                  onMove={(delta) => context.edit("moveFormRow", (d, g) => moveFormRow(d, formId, row.fieldId, delta, g))}
                />
              </div>
            );
          })
        )}
      </section>
      <section className="inspector-section">
        <div className="row">
          <h3>Fields on this form</h3>
          <button type="button" className="btn-primary btn-sm" onClick={context.onAddField}>
            Add
          </button>
        </div>
        {fields.length === 0 ? (
          <p className="inspector-hint">No fields on this form yet.</p>
        ) : (
          fields.map((id) => {
            const field = context.fields.get(id);
            return field ? <FieldCard key={id} context={context} field={field} /> : null;
          })
        )}
      </section>
      <KnownValueSections context={context} step={step} formId={formId} fieldIds={fields} />
    </>
  );
}

export function FormView({ context, formId }: { context: InspectorContext; formId: string }) {
  const guide = context.guide;
  const step = guide && findFormBox(guide, formId);
  if (!guide || !step) return null;
  const publish = isPublishBox(step);
  const unpublish = !publish && isUnpublishBox(step);
  const systemAllowed = stepId(step) !== undefined && systemRoleAllowed(guide, step);
  const label = trim(textOf(member(step, "label")) ?? "");
  const props = { context, step, formId };
  return (
    <>
      <h2 className="inspector-form-title">{clipText(label, TITLE_CHARS) || (publish ? "Publish" : unpublish ? "Unpublish" : "Form")}</h2>
      <label className="inspector-field">
        Name
        <input
          value={textOf(member(step, "label")) ?? ""}
          onChange={(event) => context.writeStep(formId, (s) => withKeys(s, { label: event.target.value === "" ? undefined : event.target.value }))}
        />
      </label>
      {publish ? (
        <PublishVariant {...props} systemAllowed={systemAllowed} />
      ) : unpublish ? (
        <UnpublishVariant {...props} systemAllowed={systemAllowed} />
      ) : (
        <OrdinaryVariant {...props} />
      )}
      <IncompatibleRoles context={context} compact />
      <WorkflowSection
        context={context}
        hint="Publish boxes snapshot fields when triggered. Unpublish is an optional no-field step added / connected after Publish."
      />
      {context.showTechnicalIds && (
        <label className="inspector-field">
          Step id
          <input readOnly spellCheck={false} value={textOf(member(step, "id")) ?? ""} />
        </label>
      )}
      <button type="button" className="advanced-toggle" onClick={context.toggleTechnicalIds}>
        {context.showTechnicalIds ? "Hide technical ids" : "Show technical ids"}
      </button>
    </>
  );
}

