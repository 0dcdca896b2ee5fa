// Small steps on the real page shared by the front end's window tests: finding controls by what
// they say, waiting for texts, and reading the data root the program writes.

import fs from "node:fs/promises";
import path from "node:path";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

export const KEY_ENTER = "\uE007";
export const KEY_ESCAPE = "\uE00C";

export async function until(what, check, limitMs = 15000) {
  const deadline = Date.now() + limitMs;
  let last;
  while (Date.now() < deadline) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ""}`);
}

// The first element matching `css` whose text, trimmed, is `text`; null when there is none.
export async function elementWithText(app, css, text) {
  const found = await app.execute(
    `const [css, text] = arguments;
     return Array.from(document.querySelectorAll(css)).find((e) => e.textContent.trim() === text) ?? null;`,
    [css, text],
  );
  return found ? found[ELEMENT] : null;
}

export async function button(app, text) {
  return until(`the button "${text}"`, () => elementWithText(app, "button", text));
}

export async function clickButton(app, text) {
  await app.click(await button(app, text));
}

export async function statusLine(app) {
  return app.execute(`return document.querySelector(".status-line")?.textContent ?? null;`);
}

export async function waitForStatus(app, accept, limitMs = 15000) {
  return until("the status line", async () => {
    const text = await statusLine(app);
    return text !== null && accept(text) ? text : null;
  }, limitMs);
}

export async function settingsFile(app) {
  const file = path.join(app.dataRoot(), "settings.json");
  try {
    return { text: await fs.readFile(file, "utf8"), mode: (await fs.stat(file)).mode & 0o777 };
  } catch {
    return null;
  }
}
