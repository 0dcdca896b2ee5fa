import { formBoxesOf, stepId } from "../../model/guide.ts";
import { member, objectsOf, textOf, textsOf, type JsonObject } from "../../model/json.ts";
import { strategyLabel } from "../../model/assignment-strategy.ts";
import { isPublishBox, roleInitials, roleName } from "../../model/roles.ts";
import { quotedName, trim } from "../../model/text.ts";
import { fieldCaption } from "./DefinitionView.tsx";
import type { InspectorContext } from "./inspector-context.ts";
import { useDrawnInParts } from "../drawn-in-parts.ts";

// A role all forms of a large guide share lists them all; the panel draws these first and more as
// it is scrolled near their end.
const FORMS_AT_FIRST = 40;
const FORMS_MORE = 200;

const plural = (n: number, one: string, many: string) => (n === 1 ? ` · 1 ${one}` : ` · ${n} ${many}`);

interface RoleFormListProps {
  forms: JsonObject[];
  name: string;
  isPublish: (id: string | undefined) => boolean;
  isUnpublish: (id: string | undefined) => boolean;
  onSelectForm: (id: string) => void;
}

function RoleFormList({ forms, name, isPublish, isUnpublish, onSelectForm }: RoleFormListProps) {
  const { limit, list } = useDrawnInParts<HTMLUListElement>(forms.length, FORMS_AT_FIRST, FORMS_MORE);
  return (
    <ul className="inspector-role-list" ref={list}>
      {forms.slice(0, limit).map((form, index) => {
        const id = stepId(form);
        const count = textsOf(member(form, "fields")).length;
        const detail = isPublish(id)
          ? `Actor · ${quotedName(name)}${plural(count, "projection", "projections")}`
          : isUnpublish(id)
            ? `Actor · ${quotedName(name)}`
            : `${strategyLabel(member(form, "assignmentStrategy"))}${plural(count, "field", "fields")}`;
        return (
          <li key={id ?? `form-${index}`}>
            <button type="button" className="inspector-role-form-link" disabled={id === undefined} onClick={() => id !== undefined && onSelectForm(id)}>
              {trim(textOf(member(form, "label")) ?? "") || id || "Form"}
            </button>
            <p className="inspector-hint">{detail}</p>
          </li>
        );
      })}
    </ul>
  );
}

export function RoleView({ context, role }: { context: InspectorContext; role: string }) {
  const guide = context.guide;
  if (!guide) return null;
  const name = roleName(role);
  const boxes = formBoxesOf(guide);
  const forms = boxes.filter((box) => roleName(member(box, "role")) === name);
  const publishIds = new Set(boxes.filter((b) => stepId(b) !== undefined && isPublishBox(b)).map((b) => stepId(b) as string));
  const unpublishIds = new Set(
    objectsOf(member(guide, "edges"))
      .filter((e) => e.kind === "choice" && publishIds.has(textOf(e.from) ?? "") && (textOf(e.to) ?? "") !== "")
      .map((e) => textOf(e.to) as string),
  );
  const isPublish = (id: string | undefined) => id !== undefined && publishIds.has(id);
  const isUnpublish = (id: string | undefined) => id !== undefined && unpublishIds.has(id);
  const anyPublish = forms.some((f) => isPublish(stepId(f)));
  const anyUnpublish = forms.some((f) => isUnpublish(stepId(f)));
  const hint = [
    `Chip ${roleInitials(name)}`,
    name === "Starter" ? " · Starter is the Install that launched this run" : "",
    anyPublish ? " · Publish steps snapshot fields when triggered" : anyUnpublish ? " · Unpublish steps are no-field steps" : "",
  ].join("");
  const fieldIds = [...new Set(forms.flatMap((f) => textsOf(member(f, "fields"))))];
  return (
    <>
      <h2 className="inspector-form-title">Role · {name}</h2>
      <p className="inspector-hint">{hint}</p>
      <section className="inspector-section">
        <h3>Forms ({forms.length})</h3>
        {forms.length === 0 ? (
          <p className="inspector-hint">No FormBoxes use this role.</p>
        ) : (
          <RoleFormList forms={forms} name={name} isPublish={isPublish} isUnpublish={isUnpublish} onSelectForm={context.onSelectForm} />
        )}
      </section>
      {fieldIds.length > 0 && (
        <section className="inspector-section">
          <h3>{anyPublish ? "Fields to snapshot" : "Fields collected"}</h3>
          <p className="inspector-hint inspector-hint--flush">{fieldIds.map((id) => quotedName(fieldCaption(context, id))).join(" · ")}</p>
        </section>
      )}
    </>
  );
}
