import type { InspectorContext } from "./inspector-context.ts";
import { addRolePair, candidateRoles, changeRolePair, pairsValue, storedPairs, type RolePair } from "./inspector-rules.ts";
import { withKeys } from "../../model/json.ts";
import { quotedName } from "../../model/text.ts";

const FULL_HINT =
  "Roles in a pair must be different people (Separation of Duties). The same Install may hold multiple roles unless listed here.";
const COMPACT_HINT = "Same person cannot hold both roles in a pair.";

export function IncompatibleRoles({ context, compact }: { context: InspectorContext; compact: boolean }) {
  const { guide } = context;
  if (!guide) return null;
  const candidates = candidateRoles(guide);
  const pairs = storedPairs(guide);
  const write = (next: RolePair[]) => {
    if (next !== pairs) context.writeGuide(withKeys(guide, { incompatibleRoles: pairsValue(next) }));
  };
  const canAdd = candidates.length >= 2;
  const sideSelect = (pair: RolePair, index: number, side: "a" | "b") => {
    const value = pair[side];
    const options = candidates.includes(value) ? candidates : [value, ...candidates];
    return (
      <select
        aria-label={`Incompatible role ${side.toUpperCase()} ${index + 1}`}
        value={value}
        onChange={(event) => write(changeRolePair(pairs, index, side, event.target.value))}
      >
        {options.map((role, i) => (
          <option key={`${i}:${role}`} value={role}>
            {quotedName(role)}
          </option>
        ))}
      </select>
    );
  };
  return (
    <section className="inspector-section">
      <div className="row">
        <h3>Incompatible roles</h3>
        <button
          type="button"
          className="btn-sm"
          disabled={!canAdd}
          title={canAdd ? "Add a Separation of Duties pair" : "Need at least two non-System roles"}
          onClick={() => write(addRolePair(pairs, candidates))}
        >
          Add
        </button>
      </div>
      <p className="inspector-hint">{compact ? COMPACT_HINT : FULL_HINT}</p>
      {pairs.length === 0 ? (
        <p className="inspector-hint">No incompatible pairs declared.</p>
      ) : (
        <ul className="inspector-list">
          {pairs.map((pair, index) => (
            <li key={index} className="row">
              {sideSelect(pair, index, "a")}
              <span aria-hidden="true">⊥</span>
              {sideSelect(pair, index, "b")}
              <button type="button" className="btn-sm" title="Remove pair" onClick={() => write(pairs.filter((_, i) => i !== index))}>
                Remove
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
