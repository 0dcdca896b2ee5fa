import { useState } from "react";
import { fieldDefs, fieldIdOf } from "../../model/fields.ts";
import { listOf, member, objectsOf, textOf, textsOf, withKeys, type Json, type JsonObject } from "../../model/json.ts";
import {
  addPrefill,
  addShowRef,
  ANY_FLOW,
  canAddKnownRef,
  chooseKnownProcess,
  CUSTOM_PUBLISHED,
  formBoxOptions,
  knownRefLabel,
  newKnownRef,
  PRECEDED_BY_PROCESS,
  refField,
  removePrefill,
  removeShowRef,
  SELF_PROCESS,
  triggeredDefinitionIds,
  type KnownRef,
} from "../../model/known-values.ts";
import { trim } from "../../model/text.ts";
import { fieldCaption, fieldEntries } from "./DefinitionView.tsx";
import type { InspectorContext } from "./inspector-context.ts";
import { LongSelect } from "./LongSelect.tsx";

interface SectionProps {
  context: InspectorContext;
  step: JsonObject;
  formId: string;
}

export function TriggersSection({ context, step, formId }: SectionProps) {
  const triggers = listOf(member(step, "triggers"));
  const write = (next: Json[]) => context.writeStep(formId, (s) => withKeys(s, { triggers: next.length > 0 ? next : undefined }));
  const change = (index: number, keys: JsonObject) =>
    write(triggers.map((t, i) => (i === index && typeof t === "object" && t !== null && !Array.isArray(t) ? withKeys(t, keys) : t)));
  return (
    <section className="inspector-section">
      <div className="row">
        <h3>Triggered Processes</h3>
        <button
          type="button"
          className="btn-sm"
          onClick={() => write([...triggers, { definitionId: textOf(member(context.document, "id")) ?? "", mode: "oneWay" }])}
        >
          Add trigger
        </button>
      </div>
      <p className="inspector-hint">
        On Continue, mint a Process Thing (same or another definition) with lineage. One-way advances after spawn without waiting for that Process
        to finish; wait pauses this Form until that Process completes (plan 0048).
      </p>
      {triggers.length === 0 ? (
        <p className="inspector-hint">No triggers on this Form.</p>
      ) : (
        <div className="inspector-projection-list">
          {objectsOf(triggers).map((trigger, index) => (
            <div key={index} className="inspector-projection-row">
              <label className="inspector-field">
                Process id
                <input value={textOf(member(trigger, "definitionId")) ?? ""} onChange={(event) => change(index, { definitionId: event.target.value })} />
              </label>
              <label className="inspector-field">
                Mode
                <select value={member(trigger, "mode") === "wait" ? "wait" : "oneWay"} onChange={(event) => change(index, { mode: event.target.value })}>
                  <option value="oneWay">one-way</option>
                  <option value="wait">wait</option>
                </select>
              </label>
              <button type="button" className="btn-sm" onClick={() => write(triggers.filter((_, i) => i !== index))}>
                Remove
              </button>
            </div>
          ))}
        </div>
      )}
    </section>
  );
}

export function KnownRefPicker({ context, value, onChange }: { context: InspectorContext; value: KnownRef; onChange: (ref: KnownRef) => void }) {
  const guide = context.guide;
  const triggerIds = guide ? triggeredDefinitionIds(guide) : [];
  const forms = guide ? formBoxOptions(guide) : [];
  const other = value.process !== SELF_PROCESS && value.process !== PRECEDED_BY_PROCESS && !triggerIds.includes(value.process);
  const isSelf = value.process === SELF_PROCESS;
  return (
    <div className="inspector-known-ref">
      <label className="inspector-field">
        Process
        <select value={other ? CUSTOM_PUBLISHED : value.process} onChange={(event) => onChange(chooseKnownProcess(value, event.target.value))}>
          <option value={SELF_PROCESS}>This process</option>
          <option value={PRECEDED_BY_PROCESS}>Previous process</option>
          {triggerIds.map((id) => (
            <option key={id} value={id}>
              {id}
            </option>
          ))}
          <option value={CUSTOM_PUBLISHED}>Other definition id…</option>
        </select>
      </label>
      {other && (
        <label className="inspector-field">
          Definition id
          <input
            placeholder="@ns/name@version"
            value={value.process}
            onChange={(event) => onChange({ ...value, process: event.target.value, flow: ANY_FLOW })}
          />
        </label>
      )}
      <label className="inspector-field">
        Flow
        <LongSelect
          value={value.flow === "" ? ANY_FLOW : value.flow}
          disabled={!isSelf}
          title={isSelf ? "Other processes use Any / field bag for MVP" : undefined}
          onChange={(flow) => onChange({ ...value, flow })}
          head={<option value={ANY_FLOW}>Any / field bag</option>}
          entries={isSelf ? forms.map((form) => ({ value: form.id, caption: form.label })) : []}
        />
      </label>
      <label className="inspector-field">
        Field
        <LongSelect
          value={value.field}
          onChange={(field) => onChange({ ...value, field })}
          head={<option value="">Choose field…</option>}
          entries={fieldEntries(context, fieldDefs(context.document).map((field) => fieldIdOf(field) ?? ""))}
        />
      </label>
      <label className="inspector-field">
        Freshness
        <select value={value.freshness === "live" ? "live" : "copied"} onChange={(event) => onChange({ ...value, freshness: event.target.value === "live" ? "live" : "copied" })}>
          <option value="copied">Copied</option>
          <option value="live">Live</option>
        </select>
      </label>
    </div>
  );
}

function ShowSection({ context, step, formId }: SectionProps) {
  const [ref, setRef] = useState<KnownRef>(newKnownRef);
  const show = listOf(member(step, "show"));
  const forms = context.guide ? formBoxOptions(context.guide) : [];
  return (
    <section className="inspector-section">
      <h3>Show known value</h3>
      <p className="inspector-hint">
        Read-only context from a known process.flow.field. Live values stay current until Continue; Continue remembers what they saw. Copied values
        are durable when shown.
      </p>
      {show.length === 0 ? (
        <p className="inspector-hint">No known values shown yet.</p>
      ) : (
        show.map((entry, index) => (
          <div key={index} className="inspector-projection-row">
            <span>{knownRefLabel(entry, forms, context.document)}</span>
            <button
              type="button"
              className="btn-sm"
              aria-label={`Remove show ${refField(entry)}`}
              onClick={() => context.edit("removeShowRef", (d, g) => removeShowRef(d, formId, index, g))}
            >
              Remove
            </button>
          </div>
        ))
      )}
      <div className="inspector-known-add">
        <KnownRefPicker context={context} value={ref} onChange={setRef} />
        <button
          type="button"
          className="btn-primary btn-sm"
          disabled={!canAddKnownRef(ref)}
          onClick={() => {
            context.edit("addShowRef", (d, g) => addShowRef(d, formId, ref, g));
            setRef(newKnownRef());
          }}
        >
          Add show
        </button>
      </div>
    </section>
  );
}

function PrefillSection({ context, step, formId, fieldIds }: SectionProps & { fieldIds: string[] }) {
  const [ref, setRef] = useState<KnownRef>(newKnownRef);
  const [chosen, setChosen] = useState<string | null>(null);
  const prefills = objectsOf(member(step, "prefill"));
  const forms = context.guide ? formBoxOptions(context.guide) : [];
  const taken = new Set(prefills.map((p) => trim(textOf(member(p, "target")) ?? "")));
  const targets = fieldIds.filter((id) => !taken.has(id));
  const target = chosen !== null && targets.includes(chosen) ? chosen : (targets[0] ?? null);
  const stepLabel = (id: string) => (textsOf(member(step, "fields")).includes(id) ? fieldCaption(context, id) : trim(id));
  return (
    <section className="inspector-section">
      <h3>Start with / Prefill</h3>
      <p className="inspector-hint">Seed an editable field on this form from a known value when empty. Same Process → Flow → Field picker as Show.</p>
      {prefills.length === 0 ? (
        <p className="inspector-hint">No prefills yet.</p>
      ) : (
        prefills.map((entry, index) => {
          const targetId = textOf(member(entry, "target")) ?? "";
          return (
            <div key={index} className="inspector-projection-row">
              <span>{`${stepLabel(targetId)} ← ${knownRefLabel(member(entry, "from"), forms, context.document)}`}</span>
              <button
                type="button"
                className="btn-sm"
                aria-label={`Remove prefill ${targetId}`}
                onClick={() => context.edit("removePrefill", (d, g) => removePrefill(d, formId, index, g))}
              >
                Remove
              </button>
            </div>
          );
        })
      )}
      {targets.length === 0 ? (
        <p className="inspector-hint">Add an editable field on this form to prefill, or remove an existing prefill first.</p>
      ) : (
        <div className="inspector-known-add">
          <label className="inspector-field">
            Target field
            <LongSelect value={target ?? ""} onChange={setChosen} entries={fieldEntries(context, targets)} />
          </label>
          <KnownRefPicker context={context} value={ref} onChange={setRef} />
          <button
            type="button"
            className="btn-primary btn-sm"
            disabled={target === null || !canAddKnownRef(ref)}
            onClick={() => {
              if (target === null) return;
              context.edit("addPrefill", (d, g) => addPrefill(d, formId, { target, from: { ...ref } }, g));
              setRef(newKnownRef());
            }}
          >
            Add prefill
          </button>
        </div>
      )}
    </section>
  );
}

export function KnownValueSections(props: SectionProps & { fieldIds: string[] }) {
  return (
    <>
      <ShowSection {...props} />
      <PrefillSection {...props} />
    </>
  );
}
