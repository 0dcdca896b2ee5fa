import { findFormBox } from "../../model/guide.ts";
import { member, objectsOf, textOf, withKeys } from "../../model/json.ts";
import { clampChoiceBounds, clampJoinAmounts, countIncoming, countOutgoing, joinAmountWarning } from "../../model/path-bounds.ts";
import { quotedName, trim } from "../../model/text.ts";
import type { InspectorContext } from "./inspector-context.ts";
import { parseCountInput } from "./inspector-rules.ts";

function CountInput({ label, value, min, max, onValue }: { label: string; value: number; min: number; max: number; onValue: (n: number) => void }) {
  return (
    <label className="inspector-field">
      {label}
      <input
        type="number"
        step={1}
        min={min}
        max={max}
        value={value}
        onChange={(event) => {
          const n = parseCountInput(event.target.value);
          if (n !== undefined) onValue(n);
        }}
      />
    </label>
  );
}

function pathSummary(box: ReturnType<typeof findFormBox>, n: number, a: number): string {
  const label = trim(textOf(box && member(box, "label")) ?? "") || "Form";
  return `${quotedName(label)} · ${n} edges${a > 0 ? ` · ${a} Always` : ""}`;
}

export function OutgoingPathsView({ context, formId }: { context: InspectorContext; formId: string }) {
  const guide = context.guide;
  const box = guide && findFormBox(guide, formId);
  if (!guide || !box) return null;
  const { alwaysOutCount: a, outCount: n } = countOutgoing(objectsOf(member(guide, "edges")), formId);
  const shown = clampChoiceBounds(a, n, { chooseMin: member(box, "chooseMin"), chooseMax: member(box, "chooseMax") });
  const write = (chooseMin: number, chooseMax: number) => {
    const b = clampChoiceBounds(a, n, { chooseMin, chooseMax });
    context.writeStep(formId, (step) => withKeys(step, { chooseMin: b.chooseMin, chooseMax: b.chooseMax }));
  };
  return (
    <>
      <h2>Outgoing paths</h2>
      <p className="inspector-hint">{pathSummary(box, n, a)}</p>
      <CountInput label="Choose min" value={shown.chooseMin} min={Math.max(1, a)} max={shown.chooseMax} onValue={(v) => write(v, shown.chooseMax)} />
      <CountInput label="Choose max" value={shown.chooseMax} min={Math.max(a, shown.chooseMin)} max={n} onValue={(v) => write(shown.chooseMin, v)} />
      <p className="inspector-hint">
        Shown as {shown.chooseMin}-{shown.chooseMax} on the canvas. Always edges count toward both bounds.
      </p>
    </>
  );
}

export function IncomingPathsView({ context, formId }: { context: InspectorContext; formId: string }) {
  const guide = context.guide;
  const box = guide && findFormBox(guide, formId);
  if (!guide || !box) return null;
  const { alwaysInCount: a, inCount: n } = countIncoming(objectsOf(member(guide, "edges")), formId);
  const shown = clampJoinAmounts(a, n, { continueAmount: member(box, "continueAmount"), cancelAmount: member(box, "cancelAmount") });
  const write = (continueAmount: number, cancelAmount: number) => {
    const j = clampJoinAmounts(a, n, { continueAmount, cancelAmount });
    context.writeStep(formId, (step) => withKeys(step, { continueAmount: j.continueAmount, cancelAmount: j.cancelAmount }));
  };
  const warning = joinAmountWarning(shown);
  return (
    <>
      <h2>Incoming paths</h2>
      <p className="inspector-hint">{pathSummary(box, n, a)}</p>
      <CountInput label="Continue amount" value={shown.continueAmount} min={1} max={shown.cancelAmount} onValue={(v) => write(v, shown.cancelAmount)} />
      <CountInput label="Cancel amount" value={shown.cancelAmount} min={shown.continueAmount} max={n} onValue={(v) => write(shown.continueAmount, v)} />
      <p className="inspector-hint">
        Shown as {shown.continueAmount}-{shown.cancelAmount} on the canvas. Continue amount waits for that many inbound arrivals; Cancel amount
        backwards-cancels routes that have not arrived yet.
      </p>
      {warning !== undefined && (
        <p className="inspector-hint inspector-hint--warn">{warning}</p>
      )}
    </>
  );
}
