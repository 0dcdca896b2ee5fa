// What a monitor read shows. Every read brings the package's document anew, though a published
// package does not change. Keeping the shown document when the new one says the same tells the
// canvas that nothing but the counts changed; a new copy had it compare and restyle every form of a
// large guide on each refresh, which held the window for a tenth of a second every few seconds.
import type { MonitorOut } from "../../bridge/records.ts";
import { sameJsonText } from "../../model/json.ts";

export function withShownDocument(shown: MonitorOut | null, answer: MonitorOut): MonitorOut {
  if (!shown || shown.packageId !== answer.packageId || shown.document === answer.document) return answer;
  return sameJsonText(shown.document, answer.document) ? { ...answer, document: shown.document } : answer;
}
