// Text rules shared with the back end: trimming is Unicode White_Space (not JavaScript's trim, which
// also strips U+FEFF and keeps U+0085), and case folding is ASCII only.

const WHITE_SPACE = "[\\u0009-\\u000D\\u0020\\u0085\\u00A0\\u1680\\u2000-\\u200A\\u2028\\u2029\\u202F\\u205F\\u3000]";
const EDGES = new RegExp(`^${WHITE_SPACE}+|${WHITE_SPACE}+$`, "gu");

const WHITE_SPACE_CHAR = new RegExp(`^${WHITE_SPACE}$`, "u");

export function trim(text: string): string {
  if (text === "" || (!WHITE_SPACE_CHAR.test(text[0] as string) && !WHITE_SPACE_CHAR.test(text[text.length - 1] as string))) {
    return text;
  }
  return text.replace(EDGES, "");
}

export function asciiLower(text: string): string {
  let out = "";
  let from = 0;
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    if (code < 65 || code > 90) continue;
    out += text.slice(from, i) + String.fromCharCode(code + 32);
    from = i + 1;
  }
  return from === 0 ? text : out + text.slice(from);
}

// The trimmed text, or undefined when the value is not a text or trims to nothing.
export function trimmedText(value: unknown): string | undefined {
  if (typeof value !== "string") return undefined;
  const trimmed = trim(value);
  return trimmed === "" ? undefined : trimmed;
}

// Locale-aware comparison as the web view provides it.
export function localeCompare(a: string, b: string): number {
  return a.localeCompare(b);
}

export const ELLIPSIS = "…";

/** The first `count` characters of a text (code points, so no surrogate pair is split). */
export function leadingChars(text: string, count: number): string {
  if (text.length <= count) return text;
  let end = 0;
  for (let seen = 0; seen < count && end < text.length; seen += 1) {
    const code = text.charCodeAt(end);
    end += code >= 0xd800 && code <= 0xdbff && end + 1 < text.length ? 2 : 1;
  }
  return text.slice(0, end);
}

/** A text cut to at most `count` characters, the cut marked with "…". */
export function clipText(text: string, count: number): string {
  const head = leadingChars(text, count);
  return head.length < text.length ? head + ELLIPSIS : text;
}

/** A name as it is quoted inside a sentence or a joined list: cut, so the text around it stays in view. */
export function quotedName(text: string): string {
  return clipText(text, 80);
}
