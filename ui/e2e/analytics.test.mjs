// The Analytics workspace and intent URLs in the real window.

import assert from "node:assert/strict";
import { test } from "node:test";

import { clickButton, KEY_ENTER, startForTheseTests, until } from "./page.mjs";

let app;
startForTheseTests((session) => (app = session));

const monitorLine = () => app.execute(`return document.querySelector(".analytics-monitor p")?.textContent ?? null;`);

test("the monitor of the seeded package refreshes itself", async () => {
  await clickButton(app, "Analytics");
  await until("the seeded package", async () =>
    (await app.execute(`return document.querySelector(".analytics-workspace select")?.value;`)) === "@varirev/economic-intent@1.0.0",
  );
  await clickButton(app, "Open monitor");
  const first = await until("the monitor", monitorLine);
  assert.match(first, /^@varirev\/economic-intent@1\.0\.0 · \d+ FormBox aggregate\(s\) · \d+ partition\(s\) · refreshed /);
  // The quiet read runs 4 s after the last one; its answer may take a while on a busy machine.
  await until("a quiet refresh", async () => (await monitorLine()) !== first, 12000);
  await app.screenshot("analytics-monitor");
});

test("a simulate intent switches to Analytics and says it is reserved", async () => {
  await clickButton(app, "Definition");
  const field = await app.find('input[name="intent"]');
  await app.type(field, `veldric://analytics/simulate?definitionDraftId=d1${KEY_ENTER}`);
  await until("the banner", async () =>
    (await app.execute(`return document.querySelector(".shell-banner")?.textContent;`)) === "Simulate draft d1 (hypothetical) — reserved",
  );
  assert.equal(await app.execute(`return document.querySelector(".shell-nav .active")?.textContent;`), "Analytics");
});
