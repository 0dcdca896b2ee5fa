import { useState } from "react";
import type { PackageSummary } from "../../bridge/records.ts";
import { replaceField } from "../../model/document-ops.ts";
import { fieldDefs, fieldIdOf } from "../../model/fields.ts";
import {
  commodityType,
  inventoryDelta,
  isRequired,
  isSingleChoiceProfile,
  optionTexts,
  patchInventoryDelta,
  refersToThings,
  setCommodityType,
  setFieldProfile,
  setRequired,
  setStockDeltaDefault,
  stockDeltaDefault,
} from "../../model/field-rules.ts";
import { member, textOf, withKeys, type JsonObject } from "../../model/json.ts";
import { CUSTOM_PUBLISHED } from "../../model/known-values.ts";
import { isStockField, isVersionedStockField } from "../../model/stock-changes.ts";
import { trim } from "../../model/text.ts";
import { hasCapability, STOCK_CAPABILITY } from "../../model/thing-capabilities.ts";
import { latestPerCoordinate } from "../../model/versions.ts";
import { fieldEntries } from "./DefinitionView.tsx";
import { LongSelect } from "./LongSelect.tsx";
import type { InspectorContext } from "./inspector-context.ts";

const STOCK_PROFILE_MARKS = ["stock-decrease", "stock-increase", "inventory-decrease", "inventory-increase"];

/** One group of the Type select: its allowed profiles, newest per family, the field's own older version first. */
export function profileChoices(profiles: PackageSummary[], current: string | undefined, stockDocument: boolean): PackageSummary[] {
  const allowed = profiles.filter((p) => p.id === current || !stockDocument || !STOCK_PROFILE_MARKS.some((mark) => p.id.includes(mark)));
  const newest = latestPerCoordinate(allowed);
  const own = allowed.find((p) => p.id === current);
  return own && !newest.includes(own) ? [own, ...newest] : newest;
}

function typeSelectValue(field: JsonObject, profiles: PackageSummary[], referenceEntry: boolean): string {
  const uses = textOf(member(field, "uses"));
  if (referenceEntry) return CUSTOM_PUBLISHED;
  if (uses !== undefined && (profiles.length === 0 || profiles.some((p) => p.id === uses))) return uses;
  return uses !== undefined ? CUSTOM_PUBLISHED : "";
}

const captionOf = (p: PackageSummary) => p.label || p.id;

export function FieldCard({ context, field }: { context: InspectorContext; field: JsonObject }) {
  const fieldId = fieldIdOf(field) ?? "";
  const [typedId, setTypedId] = useState<string | null>(null);
  const write = (next: JsonObject) => context.edit("replaceField", (d) => replaceField(d, fieldId, next));
  const uses = textOf(member(field, "uses"));
  const selected = context.selectedFieldId === fieldId;
  const required = isRequired(field);
  const inReferenceEntry = context.referenceEntry.has(fieldId);
  const typeValue = typeSelectValue(field, context.profiles, inReferenceEntry);
  const stockDocument = hasCapability(context.document, STOCK_CAPABILITY);
  const builtIns = profileChoices(context.profiles.filter((p) => p.source === "built-in"), uses, stockDocument);
  const published = profileChoices(context.profiles.filter((p) => p.source !== "built-in"), uses, stockDocument);
  const listed = context.profiles.some((p) => p.id === uses);

  const chooseType = (value: string) => {
    if (value === CUSTOM_PUBLISHED) {
      context.setReferenceEntry(fieldId, true);
      write(withKeys(field, { shape: undefined }));
      return;
    }
    context.setReferenceEntry(fieldId, false);
    write(setFieldProfile(field, value));
  };

  // The technical id renames the field everywhere, so it is committed once, not at every keystroke.
  const commitId = () => {
    if (typedId === null) return;
    setTypedId(null);
    write(withKeys(field, { fieldId: typedId }));
  };

  const stock = isStockField(field);
  const versioned = stock && isVersionedStockField(field);
  const commodity = commodityType(field) ?? "";
  const defaults = stockDeltaDefault(field);
  const amount = defaults && member(defaults, "amount");

  return (
    <div
      className={selected ? "field-card field-card--selected" : "field-card"}
      data-selected={selected ? "true" : undefined}
      onMouseDown={() => context.onSelectedFieldChange(fieldId)}
    >
      <label className="inspector-field">
        Name
        <input
          value={textOf(member(field, "label")) ?? ""}
          placeholder={fieldId}
          onChange={(event) => write(withKeys(field, { label: event.target.value === "" ? undefined : event.target.value }))}
        />
      </label>
      <div className="field-requiredness">
        <div className="segmented field-requiredness-toggle" role="group" aria-label="Optional or required" onMouseDown={(event) => event.stopPropagation()}>
          {[false, true].map((on) => (
            <button
              key={String(on)}
              type="button"
              className={on === required ? "active" : undefined}
              aria-pressed={on === required}
              onClick={() => on !== required && write(setRequired(field, on))}
            >
              {on ? "Required" : "Optional"}
            </button>
          ))}
        </div>
        <p className="inspector-hint inspector-hint--flush">{required ? "Must be filled before Continue." : "Can be left blank; Continue still works."}</p>
      </div>
      <label className="inspector-field">
        Type
        <select value={typeValue} onChange={(event) => chooseType(event.target.value)}>
          {uses === undefined && typeValue !== CUSTOM_PUBLISHED && (
            <option value="" disabled>
              Select a type…
            </option>
          )}
          {uses !== undefined && !listed && <option value={uses}>{uses}</option>}
          {builtIns.length > 0 && (
            <optgroup label="Built-in">
              {builtIns.map((p) => (
                <option key={p.id} value={p.id}>
                  {captionOf(p)}
                </option>
              ))}
            </optgroup>
          )}
          <optgroup label="Published">
            {published.map((p) => (
              <option key={p.id} value={p.id}>
                {captionOf(p)}
              </option>
            ))}
            <option value={CUSTOM_PUBLISHED}>Enter package reference…</option>
          </optgroup>
        </select>
      </label>
      {typeValue === CUSTOM_PUBLISHED && (
        <label className="inspector-field">
          Package reference
          <input
            placeholder="@ns/name@version"
            spellCheck={false}
            autoFocus={uses === undefined}
            value={uses ?? ""}
            onChange={(event) => {
              const reference = trim(event.target.value);
              write(withKeys(field, { uses: reference === "" ? undefined : reference, shape: undefined }));
            }}
            onBlur={(event) => {
              const reference = trim(event.target.value);
              if (reference !== "") write(setFieldProfile(field, reference));
            }}
          />
        </label>
      )}
      {isSingleChoiceProfile(uses) && <Choices field={field} write={write} />}
      {stock && !versioned && (
        <div className="field-inventory-delta">
          <label className="inspector-field">
            Commodity
            <LongSelect
              value={textOf(member(inventoryDelta(field) ?? {}, "commodityField")) ?? ""}
              onChange={(commodityField) => write(patchInventoryDelta(field, { commodityField }))}
              head={<option value="">Select commodity field…</option>}
              entries={fieldEntries(
                context,
                fieldDefs(context.document)
                  .filter((other) => fieldIdOf(other) !== fieldId && refersToThings(other))
                  .map((other) => fieldIdOf(other) ?? ""),
              )}
            />
          </label>
          <p className="inspector-hint">
            Legacy decimal Stock field: pick the sibling commodity reference. Prefer Stock decrease / increase @0.2 for commodity + amount + unit in one field.
          </p>
        </div>
      )}
      {versioned && (
        <div className="field-inventory-delta">
          <label className="inspector-field">
            Commodity type
            <select value={commodity} onChange={(event) => write(setCommodityType(field, event.target.value || undefined))}>
              <option value="">Any inventoriable Thing…</option>
              {commodity !== "" && !context.inventoriable.some((t) => t.id === commodity) && <option value={commodity}>{commodity}</option>}
              {context.inventoriable.map((t) => (
                <option key={t.id} value={t.id}>
                  {trim(t.label ?? "") || t.id}
                </option>
              ))}
            </select>
          </label>
          <div className="row">
            <label className="inspector-field">
              Default amount
              <input
                type="number"
                step="any"
                placeholder="e.g. 350"
                value={typeof amount === "number" ? String(amount) : ""}
                onChange={(event) => {
                  const text = trim(event.target.value);
                  const n = Number(text);
                  write(setStockDeltaDefault(field, { amount: text !== "" && Number.isFinite(n) ? n : null }));
                }}
              />
            </label>
            <label className="inspector-field">
              Default unit
              <input
                placeholder="e.g. g"
                spellCheck={false}
                value={textOf(member(defaults ?? {}, "unitSymbol")) ?? ""}
                onChange={(event) => write(setStockDeltaDefault(field, { unitSymbol: event.target.value }))}
              />
            </label>
          </div>
          <p className="inspector-hint">
            Direction comes from the field Type (Stock decrease = going out, Stock increase = coming in). Commodity type + defaults prefill the Form;
            amount and unit stay editable. Unit symbol overrides the commodity type’s default unit (e.g. g vs kg). Inventory converts between Units that
            share a dimension and <code>toBaseFactor</code> (e.g. 350 g vs a kg stock line).
          </p>
        </div>
      )}
      {fieldId === "toBaseFactor" && (
        <p className="inspector-hint">
          Amount of the dimension base per 1 of this Unit (mass→kg, volume→L, count→one). Example: g = 0.001, kg = 1. Required for automatic stock
          conversion across Units.
        </p>
      )}
      {context.showTechnicalIds && (
        <label className="inspector-field">
          Technical id
          <input
            spellCheck={false}
            value={typedId ?? fieldId}
            onChange={(event) => setTypedId(event.target.value)}
            onBlur={commitId}
            onKeyDown={(event) => event.key === "Enter" && commitId()}
          />
        </label>
      )}
    </div>
  );
}

function Choices({ field, write }: { field: JsonObject; write: (next: JsonObject) => void }) {
  const options = optionTexts(field);
  const writeOptions = (next: string[]) => write(withKeys(field, { options: next }));
  return (
    <div className="field-choices">
      <div className="row">
        <span className="field-choices-heading">Choices</span>
        <button type="button" className="btn-sm" onClick={() => writeOptions([...options, ""])}>
          Add
        </button>
      </div>
      {options.length === 0 ? (
        <p className="inspector-hint">Add the options people can pick from.</p>
      ) : (
        options.map((option, index) => (
          <div key={index} className="field-choice-row">
            <input
              value={option}
              placeholder={`Choice ${index + 1}`}
              onChange={(event) => writeOptions(options.map((o, i) => (i === index ? event.target.value : o)))}
            />
            <button
              type="button"
              className="field-choice-remove"
              aria-label={`Remove choice ${index + 1}`}
              onClick={() => writeOptions(options.filter((_, i) => i !== index))}
            >
              Remove
            </button>
          </div>
        ))
      )}
    </div>
  );
}
