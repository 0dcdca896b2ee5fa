import { useState, type SelectHTMLAttributes, type ReactNode } from "react";
import { flushSync } from "react-dom";

export interface SelectEntry {
  value: string;
  caption: string;
}

type LongSelectProps = Omit<SelectHTMLAttributes<HTMLSelectElement>, "value" | "onChange" | "onMouseDown" | "onFocus" | "children"> & {
  value: string;
  onChange: (value: string) => void;
  /** The fixed entries before the list (a placeholder, a catch-all), always on the page. */
  head?: ReactNode;
  entries: readonly SelectEntry[];
};

/**
 * A select of a long list, such as every field or form of a guide. Until the user reaches for it
 * (presses it or gives it the focus) only the entry it shows is on the page; from then on every
 * entry is. A guide of a thousand forms put thousands of options into each form view, and every
 * selection and edit rendered and restyled them all.
 */
export function LongSelect({ value, onChange, head, entries, ...rest }: LongSelectProps) {
  const [reached, setReached] = useState(false);
  // Drawn at once, so that the list a press opens holds every entry.
  const reach = () => {
    if (!reached) flushSync(() => setReached(true));
  };
  const shown = reached ? entries : entries.filter((entry) => entry.value === value).slice(0, 1);
  return (
    <select {...rest} value={value} onChange={(event) => onChange(event.target.value)} onMouseDown={reach} onFocus={reach}>
      {head}
      {shown.map((entry) => (
        <option key={entry.value} value={entry.value}>
          {entry.caption}
        </option>
      ))}
    </select>
  );
}
