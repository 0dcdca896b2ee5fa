import { fieldDefs, fieldIdOf } from "../../model/fields.ts";
import { formBoxesOf } from "../../model/guide.ts";
import { isObject, member, textOf, textsOf, withKeys } from "../../model/json.ts";
import { isPublishBox } from "../../model/roles.ts";
import { analyzeStockChanges, hasStockFields, pairStockChanges, type StockEntry } from "../../model/stock-changes.ts";
import { quotedName, trim } from "../../model/text.ts";
import {
  appearancePatch,
  appearancePreview,
  applyPatch,
  hasCapability,
  PROCESS_CAPABILITY,
  STOCK_CAPABILITY,
  toggleCapability,
  UNIT_CAPABILITY,
  type AppearanceKey,
} from "../../model/thing-capabilities.ts";
import { IncompatibleRoles } from "./IncompatibleRoles.tsx";
import type { InspectorContext } from "./inspector-context.ts";
import { LongSelect, type SelectEntry } from "./LongSelect.tsx";

export function WorkflowSection({ context, hint }: { context: InspectorContext; hint: string }) {
  const hasPublish = context.guide ? formBoxesOf(context.guide).some(isPublishBox) : false;
  return (
    <section className="inspector-section">
      <h3>Workflow</h3>
      <div className="row">
        <button type="button" className="btn-primary btn-sm" onClick={context.onAddPublishForm}>
          Add Publish
        </button>
        <button
          type="button"
          className="btn-primary btn-sm"
          disabled={!hasPublish}
          title={hasPublish ? undefined : "Add a Publish step first"}
          onClick={context.onAddUnpublishForm}
        >
          Add Unpublish
        </button>
      </div>
      <p className="inspector-hint">{hint}</p>
    </section>
  );
}

/** A field's label trimmed, else its id. */
export function fieldCaption(context: InspectorContext, fieldId: string): string {
  const field = context.fields.get(fieldId);
  const label = trim(textOf(field && member(field, "label")) ?? "");
  return label === "" ? fieldId : label;
}

/** A select's entries for these fields, each captioned as above. */
export const fieldEntries = (context: InspectorContext, ids: readonly string[]): SelectEntry[] =>
  ids.map((id) => ({ value: id, caption: fieldCaption(context, id) }));

function Behavior({ context }: { context: InspectorContext }) {
  const { document } = context;
  const stockLocked = hasStockFields(document);
  const toggle = (name: string, on: boolean, exclusive: string[]) => context.edit("toggleCapability", (d) => applyPatch(d, toggleCapability(d, name, on, exclusive)));
  const isProcess = hasCapability(document, PROCESS_CAPABILITY);
  return (
    <section className="inspector-section">
      <h3>Behavior</h3>
      <label
        className={stockLocked ? "inspector-checkbox-row inspector-checkbox-row--disabled" : "inspector-checkbox-row"}
        title={stockLocked ? "Unavailable while this definition has Stock decrease / increase fields" : undefined}
      >
        <input
          type="checkbox"
          checked={hasCapability(document, STOCK_CAPABILITY)}
          disabled={stockLocked}
          onChange={(event) => toggle(STOCK_CAPABILITY, event.target.checked, [PROCESS_CAPABILITY])}
        />
        Appears on Stock
      </label>
      <p className="inspector-hint">
        Thing-type capability (collection-stock). Rows show available / on-hand and Reserved when claims are open. Mutually
        exclusive with Is a Process.
        {stockLocked ? " Disabled because this definition already has Stock decrease / increase fields." : ""}
      </p>
      <label className="inspector-checkbox-row">
        <input type="checkbox" checked={isProcess} onChange={(event) => toggle(PROCESS_CAPABILITY, event.target.checked, [STOCK_CAPABILITY])} />
        Is a Process
      </label>
      <p className="inspector-hint">
        Thing-type capability (process). In the app, Process Things show a play icon and open their Form when you click the
        title. Mutually exclusive with Appears on Stock.
      </p>
      <label className="inspector-checkbox-row">
        <input type="checkbox" checked={hasCapability(document, UNIT_CAPABILITY)} onChange={(event) => toggle(UNIT_CAPABILITY, event.target.checked, [])} />
        Is a Unit
      </label>
      <p className="inspector-hint">
        Thing-type capability (collection-unit). Measure Units should declare <code>dimension</code> and optional{" "}
        <code>toBaseFactor</code> so stock can convert (e.g. g↔kg). Packaging Units usually omit the factor.
      </p>
      {isProcess && stockLocked && <StockChanges context={context} />}
    </section>
  );
}

function StockList({ heading, entries }: { heading: string; entries: StockEntry[] }) {
  if (entries.length === 0) return null;
  return (
    <>
      <h4 className="inspector-stock-heading">{heading}</h4>
      <ul className="inspector-stock-list">
        {entries.map((entry) => (
          <li key={entry.fieldId}>
            <strong>{entry.label}</strong>
            {entry.formLabels.length > 0 ? ` · ${entry.formLabels.join(", ")}` : ""}
            {entry.balancesWithLabel !== undefined ? ` · balances with ${entry.balancesWithLabel}` : ""}
          </li>
        ))}
      </ul>
    </>
  );
}

function StockChanges({ context }: { context: InspectorContext }) {
  const analysis = analyzeStockChanges(context.document);
  const canPair = analysis.status === "stands_alone" && analysis.goingOut.length === 1 && analysis.comingIn.length === 1;
  return (
    <div className="inspector-stock-changes">
      <h4>Stock changes</h4>
      <p className="inspector-hint">{analysis.statusText}</p>
      {canPair && (
        <button
          type="button"
          className="btn-sm"
          onClick={() => {
            context.edit("pairStockChanges", (d) => pairStockChanges(d) ?? d);
          }}
        >
          Balance these with each other
        </button>
      )}
      <StockList heading="Stock going out" entries={analysis.goingOut} />
      <StockList heading="Stock coming in" entries={analysis.comingIn} />
    </div>
  );
}

function AppearanceList({ context, appearanceKey, heading }: { context: InspectorContext; appearanceKey: AppearanceKey; heading: string }) {
  const { document } = context;
  const appearance = member(document, "appearance");
  const stored = textsOf(isObject(appearance) ? member(appearance, appearanceKey) : undefined);
  const known = new Set(fieldDefs(document).map(fieldIdOf).filter((id): id is string => id !== undefined));
  const rows = stored.filter((id) => known.has(id));
  const missing = [...known].filter((id) => !stored.includes(id));
  const write = (ids: string[]) => context.edit("setAppearance", (d) => applyPatch(d, appearancePatch(d, appearanceKey, ids)));
  // Moving exchanges two shown ids in the stored list, so ids of deleted fields keep their place.
  const swap = (from: number, to: number) => {
    const a = rows[from];
    const b = rows[to];
    if (a === undefined || b === undefined) return;
    write(stored.map((id) => (id === a ? b : id === b ? a : id)));
  };
  return (
    <div className="inspector-section">
      <h4>{heading}</h4>
      {rows.length === 0 ? (
        <p className="inspector-hint">No fields yet.</p>
      ) : (
        rows.map((id, index) => {
          const label = fieldCaption(context, id);
          return (
            <div key={id} className="inspector-projection-row">
              <span>{label}</span>
              <button type="button" className="btn-sm" disabled={index === 0} aria-label={`Move ${label} up`} onClick={() => swap(index, index - 1)}>
                ↑
              </button>
              <button type="button" className="btn-sm" disabled={index === rows.length - 1} aria-label={`Move ${label} down`} onClick={() => swap(index, index + 1)}>
                ↓
              </button>
              <button type="button" className="btn-sm" aria-label={`Remove ${label} from ${appearanceKey}`} onClick={() => write(stored.filter((s) => s !== id))}>
                Remove
              </button>
            </div>
          );
        })
      )}
      {missing.length > 0 && (
        <LongSelect
          aria-label={`Add ${appearanceKey} field`}
          value=""
          onChange={(id) => id !== "" && write([...stored, id])}
          head={<option value="">Select field…</option>}
          entries={fieldEntries(context, missing)}
        />
      )}
      {stored.length > 0 && <p className="inspector-hint">Preview: {quotedName(appearancePreview(document, stored))}</p>}
    </div>
  );
}

export function DefinitionView({ context }: { context: InspectorContext }) {
  const { document, guide } = context;
  const hasForms = guide !== undefined && formBoxesOf(guide).length > 0;
  return (
    <>
      <h2>Inspector</h2>
      {hasForms ? (
        <div className="inspector-empty">
          <p className="inspector-hint">Select a form on the canvas to edit its details.</p>
        </div>
      ) : (
        <section className="inspector-section">
          <div className="row">
            <h3>Fields</h3>
            <button type="button" className="btn-primary btn-sm" onClick={context.onAddField}>
              Add field
            </button>
          </div>
          <p className="inspector-hint">Add a field to create the first form on the canvas.</p>
        </section>
      )}
      <WorkflowSection context={context} hint="Publish boxes snapshot fields when triggered. Unpublish is an optional no-field step added after Publish." />
      <IncompatibleRoles context={context} compact={false} />
      <Behavior context={context} />
      <h3>Package</h3>
      <label className="inspector-field">
        Label
        <input
          value={textOf(member(document, "label")) ?? ""}
          onChange={(event) => {
            const label = event.target.value === "" ? undefined : event.target.value;
            context.edit("setDefinitionLabel", (d) => withKeys(d, { label }));
          }}
        />
      </label>
      <label className="inspector-field">
        Package id
        <input value={textOf(member(document, "id")) ?? ""} onChange={(event) => {
            const id = event.target.value;
            context.edit("setPackageId", (d) => withKeys(d, { id }));
          }} />
      </label>
      <section className="inspector-section">
        <h3>App appearance</h3>
        <p className="inspector-hint">Ordered fields for list title and subtitle in the app. Empty lines fall back to the package label and usual meta.</p>
        <AppearanceList context={context} appearanceKey="title" heading="Title" />
        <AppearanceList context={context} appearanceKey="subtitle" heading="Subtitle" />
      </section>
    </>
  );
}

