// Redrawing the canvas from the document the host passes: a document whose guides are not in normal
// form, or that has no positions, is handed back first; otherwise the newest redraw of this turn
// loads the document into the cells.
import type { Graph, Node } from "@antv/x6";
import type { CanvasContext } from "./canvas-context.ts";
import { childFieldCards, findForm } from "./cells.ts";
import { profileList } from "./canvas-props.ts";
import { addDecorations, syncDecorations } from "./decoration-sync.ts";
import { cellChangeCount, growFlowGraph, settleGrownFlowGraph, showFlowGraph, type WholeModel } from "./cell-patch.ts";
import { refreshFieldCards, refreshFormTitles } from "./load-graph.ts";
import { applyMonitorOverlay } from "./monitor-overlay.ts";
import { findGuide, flowGraphToDocument, normalizeFlowGuides, sameJsonText, type FlowGraph, type JsonObject } from "./model.ts";
import { flowGraphOfForms, wholeModel, type DocumentModel, type KnownCells, type KnownPlaces } from "./command-cells.ts";
import { normalizeFlowGuidesFrom } from "../model/normalize.ts";
import { DEFAULT_ZOOM } from "./palette.ts";
import { centreOnCells } from "./view-motion.ts";
import type { Changed, Edit } from "../model/commands.ts";
import { drawnChanges } from "../model/drawn-changes.ts";
import { formsAround } from "./edit-scope.ts";
import { formsBox, markShown, nextStepForms, showingOrder, StepParts, unsorted, type Area, type ShowingOrder } from "./loading-steps.ts";
import { drawNow, drawViewAlone } from "./render-area.ts";
import { formRowCounts } from "./cell-plan.ts";
import { fieldIndex, type FieldIndex } from "../model/fields.ts";
import { hasNoKeys } from "../model/json.ts";

/** An edit that changed more forms than this is shown by a difference of every cell. */
const PATCHED_FORMS_AT_MOST = 50;

/**
 * Marked when a new canvas shows every form of its first document, with that document's id: the
 * window benchmark credits a canvas only for the document it opened.
 */
export const CANVAS_FILLED_MARK = "canvas-filled";

function markFilled(document: JsonObject): void {
  performance.clearMarks(CANVAS_FILLED_MARK);
  performance.mark(CANVAS_FILLED_MARK, { detail: { documentId: typeof document.id === "string" ? document.id : null } });
}

/** The field cards on the forms `formIds`. */
function cardsOf(graph: Graph, formIds: ReadonlySet<string>): Node[] {
  return [...formIds].flatMap((id) => {
    const form = findForm(graph, id);
    return form ? childFieldCards(form) : [];
  });
}

export class Redraw {
  // Of several redraws in one turn only the newest loads.
  private generation = 0;
  // The document a command of the canvas's own gave the host: the cells show it, in normal form.
  private readOffCells: unknown;
  // The normalised document handed back, so a normalisation that never settles is drawn anyway.
  private handedBack: unknown;
  // The positions last found to hold some: an edit that keeps them needs no look at their thousand keys.
  private positions: unknown;
  // The lookup of the fields the cells show, kept while edits leave the list of fields as it is: it
  // has read as far as the forms drawn so far needed.
  private fieldsShown: { list: unknown; index: FieldIndex } | undefined;
  // The host's command last drawn by what it changed.
  private told: Edit | undefined;

  constructor(
    private readonly ctx: CanvasContext,
    private readonly afterLoad: () => void,
  ) {}

  // The document and guide the cells show, from which the forms an edit changed are told.
  // `unsettled` marks a document drawn though normalising it did not settle.
  // `places` are those a patch last ordered the cells by, with the guide they were told from.
  private onCells: { document: JsonObject; guideId: string | undefined; unsettled?: boolean; places?: KnownPlaces } | undefined;

  /** The host will pass `document` back; it describes what the cells show already. */
  committed(document: JsonObject): void {
    this.readOffCells = document;
  }

  run(): void {
    const generation = ++this.generation;
    const ctx = this.ctx;
    const p = ctx.props();
    const profiles = profileList(p);
    const own = p.document === this.readOffCells;
    this.readOffCells = undefined;
    if (own) return this.loadLater(generation, p.document, undefined);
    const told = this.toldEdit(p.document, p.guideId, p.edit);
    const changed = this.changedForms(p.document, p.guideId, told);
    // A document made from the normal one the cells show needs normalising only where it differs.
    const shown = changed && this.onCells?.unsettled !== true ? this.onCells?.document : undefined;
    const normalised = told ? p.document : shown ? normalizeFlowGuidesFrom(shown, p.document, p.guideId) : normalizeFlowGuides(p.document);
    const settled = normalised === p.document || sameJsonText(normalised.flowGuides, p.document.flowGuides);
    // The host's own document is drawn when it is in normal form, so that the next edit of it is told by identity.
    const document = settled ? p.document : normalised;
    if (!settled) {
      if (ctx.editable() && this.handedBack !== p.document) {
        this.handedBack = document;
        p.onChange(document);
        return;
      }
      if (ctx.editable()) console.error("normalizeFlowGuides did not settle; drawing the normalised copy", document);
    }
    this.handedBack = undefined;
    const labels = new Map(profiles.map((pr) => [pr.id, pr.label ?? pr.id]));
    const whole = wholeModel(document, p.guideId, labels, this.onCells?.places);
    if (ctx.editable() && !this.hasLayout(document, p.guideId)) {
      const model = whole.model();
      if (model.nodes.some((n) => n.kind === "step")) {
        p.onChange(flowGraphToDocument(document, model, p.guideId));
        return;
      }
    }
    // An edit of a few forms is patched on their cells alone, which writes their texts too.
    const part = changed && flowGraphOfForms(ctx.graph, document, p.guideId, labels, changed, this.fields(document));
    if (part) return this.loadLater(generation, document, part, changed, settled, whole);
    refreshFieldCards(ctx.graph, p.document, profiles);
    refreshFormTitles(ctx.graph, p.document, p.guideId, ctx.selection.slots.role);
    this.loadLater(generation, document, whole.model(), undefined, settled);
  }

  /** What a patch of the cells made before the host hears of it can start from: the places last ordered by, the fields' index. */
  known(document: JsonObject): KnownCells {
    return { places: this.onCells?.places, fields: this.fields(document) };
  }

  private fields(document: JsonObject): FieldIndex {
    const shown = this.fieldsShown;
    if (shown && shown.list === document.fields) return shown.index;
    const index = fieldIndex(document);
    this.fieldsShown = { list: document.fields, index };
    return index;
  }

  private hasLayout(document: JsonObject, guideId: string | undefined): boolean {
    const steps = (findGuide(document, guideId)?.layout as JsonObject | undefined)?.steps;
    if (typeof steps !== "object" || steps === null) return false;
    if (steps !== this.positions && hasNoKeys(steps)) return false;
    this.positions = steps;
    return true;
  }

  /**
   * What the host's command changed between the normal document the cells show and `document`: when
   * it ran on the cells' document and made `document`, or (an undo) when `document` is the one it ran
   * on and the cells show its outcome as told, the document it ran on having been shown in normal form.
   */
  private toldEdit(document: JsonObject, guideId: string | undefined, edit: Edit | undefined): Changed | undefined {
    const shown = this.onCells;
    if (!edit || !shown || shown.unsettled === true || edit.guideId !== guideId || shown.guideId !== guideId) return undefined;
    const made = edit.before === shown.document && edit.outcome.document === document;
    const undone = edit === this.told && edit.outcome.document === shown.document && edit.before === document;
    if (!made && !undone) return undefined;
    this.told = edit;
    return edit.outcome.changed;
  }

  /**
   * The forms that differ from those the cells show, with their neighbours, when few enough to
   * patch them alone.
   */
  private changedForms(document: JsonObject, guideId: string | undefined, told?: Changed): ReadonlySet<string> | undefined {
    const shown = this.onCells;
    if (!shown || shown.guideId !== guideId) return undefined;
    const changed = told ?? drawnChanges(shown.document, document, guideId);
    if (changed.fields.length > 0 || changed.forms.length > PATCHED_FORMS_AT_MOST) return undefined;
    return formsAround(changed.forms, [shown.document, document], guideId);
  }

  /**
   * The load waits for the end of this turn, so of several redraws in a row only the newest loads.
   * With `whole`, `model` is the part of the document's model that the forms `onlyForms` give.
   */
  private loadLater(
    generation: number,
    document: JsonObject,
    model: FlowGraph | undefined,
    onlyForms?: ReadonlySet<string>,
    settled = true,
    whole?: DocumentModel,
  ): void {
    queueMicrotask(() => {
      if (this.ctx.loading.ended || generation !== this.generation) return;
      // Until a load has put every form of it on the cells, no edit is told apart from it.
      const shows = { document, guideId: this.ctx.props().guideId, unsettled: !settled };
      // Places are kept with the guide they were told from, so those of an earlier guide still serve.
      const earlier = this.onCells?.places;
      this.onCells = undefined;
      if (this.load(document, model, onlyForms, whole)) this.onCells = { ...shows, places: whole?.knownPlaces() ?? earlier };
    });
  }

  /**
   * Shows `document` on the cells, changing only what differs from what they show; without a model
   * the cells already show it and keep their look. A large guide on a new canvas is shown in steps.
   */
  private load(document: JsonObject, part: FlowGraph | undefined, onlyForms?: ReadonlySet<string>, whole?: WholeModel): boolean {
    const first = this.ctx.graph.getCellCount() === 0;
    const model = first && whole ? whole.model() : part;
    const rows = model && first ? formRowCounts(model) : undefined;
    const view = model && rows ? this.firstView(model, rows) : undefined;
    const order = model && view ? showingOrder(model, view, rows) : undefined;
    if (model && view && order) {
      this.loadInSteps(document, model, order, view);
      return false;
    }
    if (first) this.show(document, model);
    else this.show(document, model, onlyForms, whole);
    if (first) markFilled(document);
    return true;
  }

  /** The part of the graph a first load shows: the view around the middle of the forms at the first zoom. */
  private firstView(model: FlowGraph, rows: ReadonlyMap<string, number>): Area {
    const box = formsBox(model, rows) ?? { x: 0, y: 0, width: 0, height: 0 };
    const width = this.ctx.host.clientWidth / DEFAULT_ZOOM;
    const height = this.ctx.host.clientHeight / DEFAULT_ZOOM;
    return { x: box.x + box.width / 2 - width / 2, y: box.y + box.height / 2 - height / 2, width, height };
  }

  /**
   * One step a frame, the canvas busy throughout; a newer redraw takes over from the step it finds.
   * The first step waits for a frame too, as the work that set up the load (the graph, the model and
   * its order) takes a frame's time of its own. It shows the forms of the first view; the middle
   * ones only add cells, stacked and routed, with their decorations and texts as a load leaves them,
   * so that each costs what it adds;
   * the last two bring up to date what the first step drew before the other forms came and put the
   * cells in order (by a redraw by difference, with every decoration, when anything but the steps
   * changed them meanwhile), then restore the highlight.
   */
  private loadInSteps(document: JsonObject, model: FlowGraph, order: ShowingOrder, firstView: Area): void {
    const generation = this.generation;
    const graph = this.ctx.graph;
    const drawAround = drawViewAlone(graph);
    const held = this.ctx.loading.hold();
    const around = () => {
      if (!this.ctx.loading.ended) drawAround();
    };
    const release = () => {
      held();
      around();
    };
    const parts = new StepParts(model);
    const every = new Set(order.forms);
    let firstForms: ReadonlySet<string> = new Set();
    let shown = 0;
    let count = order.first;
    let settled = false;
    let viewAtFirst = "";
    // The cells' change count after the last step: any other change shows as a different count.
    let grownTo = -1;
    const view = () => JSON.stringify([graph.zoom(), graph.translate()]);
    const formAtStart = this.ctx.props().selectedFormId ?? null;
    // When the step before began: from then to this step is what it cost the page, drawing included.
    let lastStarted = 0;
    let lastAdded = 0;
    const add = () => {
      const started = performance.now();
      if (lastAdded > 0) count = Math.min(order.forms.length, shown + nextStepForms(lastAdded, started - lastStarted));
      lastStarted = started;
      const part = parts.next(order.forms.slice(shown, count));
      const firstStep = shown === 0;
      if (firstStep) {
        this.show(document, part);
        // Around the middle of every form from the first step on, the view the first forms were
        // chosen for: centred on those alone, it would jump once the last step came.
        graph.centerPoint(firstView.x + firstView.width / 2, firstView.y + firstView.height / 2);
        viewAtFirst = view();
        firstForms = new Set(order.forms.slice(0, count));
      } else unsorted(graph, () => this.grow(document, part, every));
      drawNow(graph);
      if (firstStep) markShown(document);
      grownTo = cellChangeCount(graph);
      lastAdded = count - shown;
      shown = count;
    };
    // Whether the cells changed only by the steps: else the last steps redraw them by difference and
    // bring every decoration up to date.
    let grownOnly = false;
    const settle = () => {
      grownOnly = cellChangeCount(graph) === grownTo;
      this.ctx.loading.load(() => (grownOnly ? this.settleGrown(document, model, firstForms) : showFlowGraph(graph, model)));
      drawNow(graph);
      settled = true;
    };
    const finish = () => {
      this.ctx.loading.load(() => this.decorate(document, grownOnly ? undefined : model, false));
      this.onCells = { document, guideId: this.ctx.props().guideId };
      this.shown();
      // The view stays where the first step put it; a form chosen meanwhile is brought into it,
      // unless the user has moved the view.
      if (view() === viewAtFirst) this.showFormChosenMeanwhile(formAtStart);
      drawNow(graph);
      markFilled(document);
      held();
      // The cells around the view follow in a frame of their own, once the whole guide is drawn.
      requestAnimationFrame(() => this.ctx.later(0, around));
    };
    const next = () => {
      if (this.ctx.loading.ended || generation !== this.generation) return release();
      if (shown < order.forms.length) add();
      else if (!settled) settle();
      else return finish();
      // The next step starts once this one is drawn, so the page draws a frame after every step.
      requestAnimationFrame(() => this.ctx.later(0, next));
    };
    requestAnimationFrame(() => this.ctx.later(0, next));
  }

  /**
   * Ends a load that only its steps changed: the decorations of the forms `firstForms`, drawn before
   * the others came, are brought up to date, then the cells are put in order.
   */
  private settleGrown(document: JsonObject, model: FlowGraph, firstForms: ReadonlySet<string>): void {
    const ctx = this.ctx;
    syncDecorations(ctx.graph, document, ctx.props().guideId, ctx.selection.slots, firstForms);
    settleGrownFlowGraph(ctx.graph, model);
  }

  /**
   * Adds the cells of the part of a load's model `part` with their decorations and field card texts;
   * badges count the paths between the forms `every`, those the load ends with.
   */
  private grow(document: JsonObject, part: FlowGraph, every: ReadonlySet<string>): void {
    const ctx = this.ctx;
    const p = ctx.props();
    const forms = growFlowGraph(ctx.graph, part);
    addDecorations(ctx.graph, document, p.guideId, ctx.selection.slots.role, forms, every);
    refreshFieldCards(ctx.graph, p.document, profileList(p), forms.flatMap(childFieldCards), this.fields(p.document));
  }

  /** A form chosen while the guide arrived may have been looked for before it came: it is shown now. */
  private showFormChosenMeanwhile(formAtStart: string | null): void {
    const chosen = this.ctx.props().selectedFormId ?? null;
    if (chosen !== null && chosen !== formAtStart) this.ctx.overlays().scrollFormIntoView(chosen);
  }

  private show(document: JsonObject, model: FlowGraph | undefined, onlyForms?: ReadonlySet<string>, whole?: WholeModel): void {
    const firstLoad = this.ctx.graph.getCellCount() === 0;
    this.ctx.loading.load(() => {
      const changed = model !== undefined && showFlowGraph(this.ctx.graph, model, onlyForms, whole);
      this.decorate(document, model, firstLoad, onlyForms);
      return changed;
    });
    this.shown();
  }

  /**
   * What follows the cells of a load: decorations, selection, texts; a new canvas is centred on them.
   * After a patch of the forms `onlyForms`, only their decorations and field cards are brought up to date.
   */
  private decorate(document: JsonObject, model: FlowGraph | undefined, firstLoad: boolean, onlyForms?: ReadonlySet<string>): void {
    const ctx = this.ctx;
    const graph = ctx.graph;
    const p = ctx.props();
    if (model) syncDecorations(graph, document, p.guideId, ctx.selection.slots, onlyForms);
    ctx.selection.restore();
    if (firstLoad) {
      graph.zoomTo(DEFAULT_ZOOM);
      centreOnCells(graph);
    }
    if (model) refreshFieldCards(graph, p.document, profileList(p), onlyForms && cardsOf(graph, onlyForms), this.fields(p.document));
    if (!ctx.editable()) applyMonitorOverlay(graph, p.formBoxStats ?? []);
  }

  private shown(): void {
    this.ctx.overlays().onRedrawn();
    this.afterLoad();
  }
}
