// Text rules shared with the back end: trimming is Unicode White_Space (not JavaScript's trim, which
// also strips U+FEFF and keeps U+0085), and case folding is ASCII only.

// Unicode White_Space, every one of it in the basic plane: the halves of a surrogate pair are never
// taken for it. Read by character code, as trimming runs on every role and label the page reads.
export function isWhiteSpace(code: number): boolean {
  if (code <= 0x20) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  if (code < 0x85) return false;
  if (code <= 0xa0) return code === 0x85 || code === 0xa0;
  if (code < 0x1680) return false;
  if (code === 0x1680 || (code >= 0x2000 && code <= 0x200a)) return true;
  return code === 0x2028 || code === 0x2029 || code === 0x202f || code === 0x205f || code === 0x3000;
}

export function trim(text: string): string {
  let start = 0;
  let end = text.length;
  while (start < end && isWhiteSpace(text.charCodeAt(start))) start += 1;
  while (end > start && isWhiteSpace(text.charCodeAt(end - 1))) end -= 1;
  return start === 0 && end === text.length ? text : text.slice(start, end);
}

/** The character code lower-cased, ASCII letters alone. */
export function asciiLowerCode(code: number): number {
  return code >= 65 && code <= 90 ? code + 32 : code;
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
