import { memo, useEffect, useLayoutEffect, useRef, useState } from "react";
import type { CommandClient } from "../../bridge/command-client.ts";
import type { PackageSummary } from "../../bridge/records.ts";
import { fieldIndex } from "../../model/fields.ts";
import { findGuide, updateFormBox, updateGuide } from "../../model/guide.ts";
import type { JsonObject } from "../../model/json.ts";
import { changeOf, type Command } from "../../model/commands.ts";
import { pruneRoles } from "../../model/roles.ts";
import { DefinitionView } from "./DefinitionView.tsx";
import { FormView } from "./FormView.tsx";
import type { InspectorContext } from "./inspector-context.ts";
import { chooseInspectorView } from "./inspector-rules.ts";
import { IncomingPathsView, OutgoingPathsView } from "./PathViews.tsx";
import { RoleView } from "./RoleView.tsx";

export interface InspectorPanelProps {
  client: CommandClient;
  document: JsonObject;
  guideId?: string;
  /** Every edit the Inspector makes, as a command. */
  onEdit: (command: Command) => void;
  onAddField: () => void;
  onAddPublishForm: () => void;
  onAddUnpublishForm: () => void;
  profiles: PackageSummary[];
  selectedFormId: string | null;
  selectedFieldId: string | null;
  selectedOutgoingBadgeFormId: string | null;
  selectedIncomingBadgeFormId: string | null;
  selectedRole: string | null;
  onSelectedFieldChange: (id: string | null) => void;
  onSelectForm: (id: string) => void;
}

function useInventoriableThingTypes(client: CommandClient): PackageSummary[] {
  const [types, setTypes] = useState<PackageSummary[]>([]);
  const asked = useRef(false);
  const mounted = useRef(false);
  useEffect(() => {
    mounted.current = true;
    if (!asked.current) {
      asked.current = true;
      client.listInventoriableThingTypes().then(
        (list) => mounted.current && setTypes(list),
        (reason: unknown) => console.warn("[Inspector] listInventoriableThingTypes failed", reason),
      );
    }
    return () => {
      mounted.current = false;
    };
  }, [client]);
  return types;
}

// Drawn again only when its props change: a command's status line or busy mark leaves it as it was.
export const InspectorPanel = memo(function InspectorPanel(props: InspectorPanelProps) {
  const { document, guideId, onEdit, selectedFormId, selectedFieldId } = props;
  const inventoriable = useInventoriableThingTypes(props.client);
  const [showTechnicalIds, setShowTechnicalIds] = useState(false);
  const [referenceEntry, setReferenceEntrySet] = useState<ReadonlySet<string>>(new Set());
  const [typedRole, setTypedRole] = useState<string | null>(null);
  const panel = useRef<HTMLElement>(null);
  const guide = findGuide(document, guideId);
  const guideKey = typeof guide?.id === "string" ? guide.id : null;

  const edit = (name: string, change: (document: JsonObject, guideId: string | undefined) => JsonObject) => onEdit(changeOf(name, change));
  const writeGuide = (next: JsonObject) => edit("writeGuide", (d, g) => updateGuide(d, g, () => next));

  useEffect(() => setTypedRole(null), [selectedFormId]);

  // Tidy the role list when a form is selected, so roles left over from edits do not pile up.
  const tidyRoles = useRef(() => {});
  tidyRoles.current = () => {
    if (!guide || selectedFormId === null) return;
    const pruned = pruneRoles(guide);
    if (pruned !== guide && JSON.stringify(pruned) !== JSON.stringify(guide)) writeGuide(pruned);
  };
  // Only a new selection or another guide asks for this, not every edit of the guide.
  useEffect(() => tidyRoles.current(), [selectedFormId, guideKey]);

  const view = chooseInspectorView(document, guideId, {
    form: selectedFormId,
    outBadge: props.selectedOutgoingBadgeFormId,
    inBadge: props.selectedIncomingBadgeFormId,
    role: props.selectedRole,
  });

  // Another view opens at its top, not where the last one was scrolled to; edits within a view keep
  // its place. The selected field card is brought into view after this.
  // Setting the scroll lays the page out at once, so it is done only when the panel is scrolled.
  const viewKey = JSON.stringify(view);
  const scrolled = useRef(false);
  useLayoutEffect(() => {
    if (panel.current && scrolled.current) panel.current.scrollTop = 0;
    scrolled.current = false;
  }, [viewKey]);

  useEffect(() => {
    const card = panel.current?.querySelector<HTMLElement>('[data-selected="true"]');
    card?.scrollIntoView?.({ block: "nearest", behavior: "smooth" });
  }, [selectedFieldId, selectedFormId]);

  const context: InspectorContext = {
    document,
    fields: fieldIndex(document),
    guide,
    guideId,
    edit,
    writeGuide,
    writeStep: (formId, change) => edit("writeStep", (d, g) => updateGuide(d, g, (current) => updateFormBox(current, formId, change))),
    profiles: props.profiles,
    inventoriable,
    showTechnicalIds,
    toggleTechnicalIds: () => setShowTechnicalIds((was) => !was),
    referenceEntry,
    setReferenceEntry: (fieldId, on) =>
      setReferenceEntrySet((was) => {
        const next = new Set(was);
        if (on) next.add(fieldId);
        else next.delete(fieldId);
        return next;
      }),
    typedRole,
    setTypedRole,
    selectedFieldId,
    onSelectedFieldChange: props.onSelectedFieldChange,
    onSelectForm: props.onSelectForm,
    onAddField: props.onAddField,
    onAddPublishForm: props.onAddPublishForm,
    onAddUnpublishForm: props.onAddUnpublishForm,
  };

  return (
    <aside className="inspector" ref={panel} onScroll={(e) => (scrolled.current = e.currentTarget.scrollTop > 0)}>
      {view.kind === "role" && <RoleView context={context} role={view.role} />}
      {view.kind === "outgoing" && <OutgoingPathsView context={context} formId={view.formId} />}
      {view.kind === "incoming" && <IncomingPathsView context={context} formId={view.formId} />}
      {view.kind === "form" && <FormView key={view.formId} context={context} formId={view.formId} />}
      {view.kind === "definition" && <DefinitionView context={context} />}
    </aside>
  );
});
