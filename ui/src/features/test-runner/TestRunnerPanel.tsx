import { useEffect, useRef, useState } from "react";
import { errorText, type CommandClient } from "../../bridge/command-client.ts";
import type { ApplyOut, DecisionOut, FormSpecOut, JsonObject, ResolvedFieldOut, ViolationOut } from "../../bridge/records.ts";
import { nextPathsLegend } from "../../model/path-bounds.ts";
import { displayErrorText } from "../../model/text-kinds.ts";
import { quotedName } from "../../model/text.ts";
import {
  applyStatus,
  boxKind,
  boxPathMessage,
  boxesOf,
  canContinue,
  decisionCaption,
  decisionDisabled,
  decisionTooltip,
  inputText,
  optionText,
  patchesFrom,
  startStatus,
  systemStepIds,
  togglePick,
  violationLabel,
  type BoxKind,
  type Picks,
  type RunnerBox,
  type RunnerInput,
  type RunnerInputs,
} from "./runner-model.ts";

// Guide edits restart the run only after this much quiet, so typing a name does not start a
// session per keystroke.
export const RESTART_QUIET_MS = 300;

const PUBLISH_HINT =
  "Publish — lists publicly as soon as this step activates. Snapshots the listed field values; values are filled on human forms, not here.";
const UNPUBLISH_HINT = "Unpublish — withdraws as soon as this step activates (optional no-field step).";

interface FieldControlProps {
  field: ResolvedFieldOut;
  input: RunnerInput | undefined;
  onInput: (input: RunnerInput) => void;
  onBlur: () => void;
}

function FieldControl({ field, input, onInput, onBlur }: FieldControlProps) {
  const caption = `${field.label || field.fieldId}${field.required ? " *" : ""}`;
  const options = field.options ?? [];
  if (options.length > 0) {
    const chosen = input && "option" in input ? options.findIndex((o) => JSON.stringify(o) === JSON.stringify(input.option)) : -1;
    return (
      <label className="runner-field">
        <span>{caption}</span>
        <select
          value={chosen < 0 ? "" : String(chosen)}
          onChange={(event) => {
            const option = options[Number(event.target.value)];
            onInput(event.target.value === "" || option === undefined ? { typed: "" } : { option });
          }}
          onBlur={onBlur}
        >
          <option value="">—</option>
          {options.map((option, index) => (
            <option key={index} value={String(index)}>
              {quotedName(optionText(option))}
            </option>
          ))}
        </select>
      </label>
    );
  }
  return (
    <label className="runner-field">
      <span>{caption}</span>
      <input type="text" value={inputText(input)} onChange={(event) => onInput({ typed: event.target.value })} onBlur={onBlur} />
    </label>
  );
}

interface BoxProps {
  box: RunnerBox;
  kind: BoxKind;
  inputs: RunnerInputs;
  ticked: string[];
  onInput: (fieldId: string, input: RunnerInput) => void;
  onStage: () => void;
  onTogglePath: (target: string) => void;
  onDecision: (decision: DecisionOut) => void;
}

function BoxSection({ box, kind, inputs, ticked, onInput, onStage, onTogglePath, onDecision }: BoxProps) {
  const boxCanContinue = canContinue(box, ticked.length);
  const pathMessage = boxPathMessage(box, ticked.length);
  return (
    <section className="runner-box">
      <h3>
        {box.label || box.id}
        {box.role ? ` · ${box.role}` : ""}
      </h3>
      {kind === "publish" && <p className="muted">{PUBLISH_HINT}</p>}
      {kind === "unpublish" && <p className="muted">{UNPUBLISH_HINT}</p>}
      <div className="runner-fields">
        {box.layout
          .filter((item) => item.kind === "display-field")
          .map((item) => {
            const typed = inputText(inputs.get(item.id));
            return (
              <div key={`display:${item.id}`} className="runner-projection">
                <span>{item.label || item.id}</span>
                <span className="runner-projection__hint">{typed.trim() !== "" ? typed : "Display only"}</span>
              </div>
            );
          })}
        {kind === "publish" &&
          box.fields.map((field) => (
            <div key={field.fieldId} className="runner-projection">
              <span>{`${field.label || field.fieldId}${field.required ? " *" : ""}`}</span>
              <span className="runner-projection__hint">Snapshot source</span>
            </div>
          ))}
        {kind === "ordinary" &&
          box.fields.map((field) => (
            <FieldControl
              key={field.fieldId}
              field={field}
              input={inputs.get(field.fieldId)}
              onInput={(input) => onInput(field.fieldId, input)}
              onBlur={onStage}
            />
          ))}
      </div>
      {(box.alwaysOptions.length > 0 || box.choiceOptions.length > 0) && (
        <fieldset className="runner-choices">
          <legend>{nextPathsLegend(box.bounds)}</legend>
          {box.alwaysOptions.map((option) => (
            <label key={`always:${option.to}`} className="runner-choice runner-choice--always" title="Always — taken automatically">
              <input type="checkbox" checked readOnly onClick={(event) => event.preventDefault()} />
              <span>{option.label}</span>
            </label>
          ))}
          {box.choiceOptions.map((option) => (
            <label key={`choice:${option.to}`} className="runner-choice">
              <input type="checkbox" checked={ticked.includes(option.to)} onChange={() => onTogglePath(option.to)} />
              <span>{option.label}</span>
            </label>
          ))}
        </fieldset>
      )}
      {pathMessage !== undefined && <p className="error">{pathMessage}</p>}
      <div className="decisions">
        {box.decisions.map((decision) => (
          <button
            key={decision.id}
            type="button"
            disabled={decisionDisabled(decision, boxCanContinue)}
            title={decisionTooltip(decision, pathMessage)}
            onClick={() => onDecision(decision)}
          >
            {decisionCaption(decision, boxCanContinue)}
          </button>
        ))}
      </div>
    </section>
  );
}

export function TestRunnerPanel({ client, document }: { client: CommandClient; document: JsonObject }) {
  const [form, setForm] = useState<FormSpecOut | null>(null);
  const [inputs, setInputs] = useState<RunnerInputs>(new Map());
  const [violations, setViolations] = useState<ViolationOut[]>([]);
  const [status, setStatus] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [picks, setPicks] = useState<Picks>({});
  // Requests are numbered; an answer older than the newest one applied, or for a session that has
  // been replaced, would show a state the user has already left.
  const lastRequest = useRef(0);
  const lastApplied = useRef(0);
  const session = useRef<string | null>(null);
  // Starts are numbered apart from the calls on a session, so that no answer of the old session can
  // outrun a restart and have it dropped.
  const lastStart = useRef(0);
  // The start whose answer is awaited, and the timer of a restart that is due.
  const starting = useRef<Promise<string | null> | null>(null);
  const restartTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const documentNow = useRef(document);
  documentNow.current = document;

  const call = <T,>(run: () => Promise<T>, onAnswer: (answer: T) => void) => {
    const request = ++lastRequest.current;
    const forSession = session.current;
    const fresh = () => request > lastApplied.current && forSession === session.current;
    run().then(
      (answer) => {
        if (!fresh()) return;
        lastApplied.current = request;
        onAnswer(answer);
      },
      (reason: unknown) => {
        if (fresh()) setError(displayErrorText(errorText(reason)));
      },
    );
  };

  /** Starts a session; the promise gives its id once it is shown, or null when it failed or was overtaken. */
  const start = (): Promise<string | null> => {
    clearTimeout(restartTimer.current);
    restartTimer.current = undefined;
    setError(null);
    const request = ++lastStart.current;
    const latest = () => request === lastStart.current;
    const started = client.sessionStart(documentNow.current).then(
      ([id, first]) => {
        if (!latest()) return null;
        session.current = id;
        setForm(first);
        setInputs(new Map());
        setViolations([]);
        setPicks({});
        setStatus(startStatus(first));
        return id;
      },
      (reason: unknown) => {
        if (latest()) setError(displayErrorText(errorText(reason)));
        return null;
      },
    );
    starting.current = started;
    void started.finally(() => {
      if (starting.current === started) starting.current = null;
    });
    return started;
  };
  const startNow = useRef(start);
  startNow.current = start;

  /**
   * Runs a step of the run on the session it belongs to: the new one when a restart is due or on its
   * way, since the restart would wipe whatever the old session did.
   */
  const onSession = (step: (sessionId: string) => void) => {
    if (restartTimer.current !== undefined) void start();
    const next = starting.current;
    if (next) void next.then((id) => id !== null && step(id));
    else if (session.current !== null) step(session.current);
  };

  // Every change of the guides restarts the run, even one that a later change takes back: the run
  // goes on from what was shown at its start only while nothing has been edited since.
  const guideKey = `${typeof document.id === "string" ? document.id : ""}\u0000${JSON.stringify(document.flowGuides ?? null)}`;
  const seenKey = useRef<string | null>(null);
  useEffect(() => {
    if (seenKey.current === guideKey) return;
    const shown = seenKey.current === null;
    seenKey.current = guideKey;
    if (shown) {
      startNow.current();
      return;
    }
    clearTimeout(restartTimer.current);
    restartTimer.current = setTimeout(() => startNow.current(), RESTART_QUIET_MS);
  }, [guideKey]);
  useEffect(() => () => clearTimeout(restartTimer.current), []);

  const stage = () => {
    const sessionId = session.current;
    if (sessionId === null) return;
    const patches = patchesFrom(inputs);
    call(
      () => client.sessionStage(sessionId, patches),
      (result) => {
        setViolations(result.violations);
        setForm(result.form);
      },
    );
  };

  const applyDecision = (decision: DecisionOut) => {
    const patches = patchesFrom(inputs);
    const advanceTo = picks[decision.fromFormBox] ?? [];
    onSession((sessionId) => {
      setError(null);
      call(
        () => client.sessionApply(sessionId, decision.id, patches, advanceTo),
        (result: ApplyOut) => {
          setForm(result.form);
          setViolations(result.blocking);
          setStatus(applyStatus(result));
          if (result.applied) {
            setInputs(new Map());
            setPicks({});
          }
        },
      );
    });
  };

  const clearWait = (formBoxId: string) => {
    onSession((sessionId) => {
      setError(null);
      call(
        () => client.sessionResolveWait(sessionId, formBoxId),
        (result) => {
          setForm(result.form);
          setStatus(result.runCompleted ? "run completed" : `wait cleared on ${formBoxId}`);
        },
      );
    });
  };

  const ids = systemStepIds(document);
  const progress = form ? Object.entries(form.formProgress) : [];
  const boxLabel = (id: string) => quotedName(form?.formBoxLabels[id] ?? id);

  return (
    <section className="test-runner">
      <div className="row">
        <h2>Test Runner</h2>
        <button type="button" className="btn-sm" onClick={() => void start()}>
          Reset
        </button>
      </div>
      <p className="muted">{status}</p>
      {error !== null && <p className="error">{error}</p>}
      {form === null ? (
        <p className="muted">Starting session…</p>
      ) : (
        <>
          <p className="runner-meta">
            Guide: <strong>{form.flowGuideLabel ?? form.flowGuideId}</strong>
            {form.runCompleted ? " · run completed" : ""}
          </p>
          {progress.length > 0 && (
            <p className="muted">FormBoxes: {progress.map(([id, state]) => `${boxLabel(id)}=${state}`).join(", ")}</p>
          )}
          {progress
            .filter(([, state]) => state === "waiting")
            .map(([id]) => (
              <button key={`wait:${id}`} type="button" className="btn-sm" onClick={() => clearWait(id)}>
                {`Simulate wait clear: ${boxLabel(id)}`}
              </button>
            ))}
          {boxesOf(form).map((box) => (
            <BoxSection
              key={box.id}
              box={box}
              kind={boxKind(box, ids)}
              inputs={inputs}
              ticked={picks[box.id] ?? []}
              onInput={(fieldId, input) => setInputs((was) => new Map(was).set(fieldId, input))}
              onStage={stage}
              onTogglePath={(target) => setPicks((was) => togglePick(was, box, target))}
              onDecision={applyDecision}
            />
          ))}
          {violations.length > 0 && (
            <ul className="violations">
              {violations.map((violation, index) => (
                <li key={index}>{`${quotedName(violationLabel(violation, form, document))}: ${displayErrorText(violation.message)}`}</li>
              ))}
            </ul>
          )}
        </>
      )}
    </section>
  );
}
