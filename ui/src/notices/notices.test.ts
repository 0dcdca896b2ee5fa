import { readFileSync } from "node:fs";
import path from "node:path";
import { build, type Rollup } from "vite";
import { describe, expect, test } from "vitest";
import { bundledPackages, copyrightLines, packageOfModule } from "../../notices/notices-plugin.ts";

const root = path.resolve(import.meta.dirname, "../..");

describe("reading the bundle", () => {
  test.each([
    ["/w/ui/node_modules/react/cjs/react.production.js", "react"],
    ["/w/ui/node_modules/@antv/x6-common/es/dom/attr.js", "@antv/x6-common"],
    ["/w/ui/node_modules/a/node_modules/@s/b/index.js?commonjs-exports", "@s/b"],
    ["\0/w/ui/node_modules/scheduler/index.js?commonjs-proxy", "scheduler"],
    ["/w/ui/src/main.tsx", undefined],
    ["\0vite/preload-helper.js", undefined],
  ])("%s comes from %s", (id, name) => {
    expect(packageOfModule(id)).toBe(name);
  });

  test("copyright lines are the ones naming a holder, not the licence's words about copyright", () => {
    const text = [
      "MIT License",
      "Copyright (c) 2021-2023 Alipay.inc",
      " * Copyright OpenJS Foundation and other contributors <https://openjsf.org/>",
      "The above copyright notice and this permission notice shall be included",
      "copyright license to reproduce",
      "Copyright notice: keep it",
      "Copyright (c) 2021-2023 Alipay.inc",
    ].join("\n");
    expect(copyrightLines(text)).toEqual(["Copyright (c) 2021-2023 Alipay.inc", "Copyright OpenJS Foundation and other contributors <https://openjsf.org/>"]);
  });
});

test("the built notices list every package with code in the bundle, with its copyright and its whole licence", async () => {
  const result = await build({ root, logLevel: "silent", build: { write: false } });
  const chunks = (Array.isArray(result) ? result : [result as Rollup.RollupOutput])
    .flatMap((output) => output.output)
    .filter((file): file is Rollup.OutputChunk => file.type === "chunk");
  const noticesChunk = chunks.find((chunk) => chunk.name === "THIRD_PARTY_NOTICES")!;
  const notices = ((await import(`data:text/javascript,${encodeURIComponent(noticesChunk.code)}`)) as { default: string }).default;
  const lock = JSON.parse(readFileSync(path.join(root, "package-lock.json"), "utf8")).packages as Record<string, { version: string }>;

  const bundled = [...bundledPackages(chunks.map((chunk) => chunk.modules)).keys()];
  expect(bundled).toEqual(expect.arrayContaining(["react", "react-dom", "@antv/x6", "@antv/x6-common", "@antv/x6-geometry", "lodash-es", "elkjs"]));
  // Each component's section opens with its name and version, then its licence's name.
  const sections = notices.split(/\n(?=## [^\n]+\n\nLicense: )/);
  for (const name of bundled) {
    const section = sections.find((s) => s.startsWith(`## ${name} ${lock[`node_modules/${name}`]!.version}\n\nLicense: `));
    expect(section, name).toBeDefined();
    expect(section, name).toMatch(/\nCopyright \S/);
  }
  expect(notices).not.toContain("the component's authors");
  const elk = sections.find((s) => s.startsWith("## elkjs "))!;
  expect(elk).toContain("Copyright (c) 2017 Kiel University and others.");
  expect(elk).toContain("Eclipse Public License - v 2.0");
  expect(elk).toContain("Exhibit A");
  for (const set of ["Mozilla CA certificate store (from Debian's ca-certificates)", "ISRG Root X1 and ISRG Root X2 (from Debian's ca-certificates)"]) {
    const section = sections.find((s) => s.startsWith(`## ${set} `))!;
    expect(section, set).toContain("License: MPL-2.0");
    expect(section, set).toContain("Mozilla Public License Version 2.0");
    expect(section, set).toContain("Exhibit B");
  }
}, 180000);
