// One gesture that makes several edits: the commands run one after another as one command.
import type { Command, Outcome } from "../commands.ts";

export function inTurn(name: string, commands: readonly Command[]): Command {
  return {
    name,
    run: (document, guideId) => {
      const forms = new Set<string>();
      const fields = new Set<string>();
      let next = document;
      for (const command of commands) {
        const outcome: Outcome = command.run(next, guideId);
        if (outcome.document === next) continue;
        next = outcome.document;
        for (const id of outcome.changed.forms) forms.add(id);
        for (const id of outcome.changed.fields) fields.add(id);
      }
      return { document: next, changed: { forms: [...forms], fields: [...fields] } };
    },
  };
}
