// A view kept on the page, hidden, while another takes its place. Made anew, the canvas of a large
// guide drew every form again on the way back from the Source view or the Test Runner; kept, it
// only brings its view back to where a new canvas starts.
import type { ReactNode } from "react";

export function KeptView({ shown, children }: { shown: boolean; children: ReactNode }) {
  // Shown, the wrapper adds no box of its own: the view lays out as if it were not there.
  return (
    <div className="kept-view" hidden={!shown}>
      {children}
    </div>
  );
}
