import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { playwright } from "@vitest/browser-playwright";
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { lodashWithFastCopies } from "./vite.config.ts";

// The pre-bundled graph library holds the canvas's object copies in place of lodash's, and Vite
// bundles it anew only when its configuration changes: the name of this plugin, which does nothing,
// holds the hash of their text.
const objectCopiesVersion = { name: `object-copies ${createHash("sha256").update(readFileSync(lodashWithFastCopies.replacement)).digest("hex").slice(0, 16)}` };

// Pure modules run in node; screens that need a document run under happy-dom (*.dom.test.tsx); the
// canvas needs real SVG geometry, so its tests run in Debian's Chromium (*.browser.test.ts[x]).
export default defineConfig({
  plugins: [react(), objectCopiesVersion],
  resolve: { alias: [lodashWithFastCopies] },
  test: {
    // A whole screen renders in well under a second, but a machine busy with a parallel build can
    // stretch that several times over; the default 5 s would then fail tests that are correct.
    testTimeout: 30000,
    // Read from here, not from the browser project: Chromium can take over the default minute to
    // connect on a machine busy with builds.
    browser: { connectTimeout: 180000 },
    projects: [
      {
        extends: true,
        test: { name: "node", environment: "node", include: ["src/**/*.test.ts"], exclude: ["src/**/*.browser.test.ts"] },
      },
      {
        extends: true,
        test: {
          name: "dom",
          environment: "happy-dom",
          include: ["src/**/*.dom.test.tsx"],
          setupFiles: ["src/canvas/canvas-stub.dom.tsx"],
        },
      },
      {
        extends: true,
        // Pre-bundled up front: a dependency found mid-run makes Vite reload the test page.
        optimizeDeps: {
          include: [
            "react",
            "react-dom",
            "react-dom/client",
            "react/jsx-dev-runtime",
            "@antv/x6",
            "@antv/x6-plugin-selection",
            "@antv/x6-plugin-snapline",
            "elkjs/lib/elk.bundled.js",
          ],
        },
        // The kernel's build writes the carried documents next to the repository's other build output.
        server: { fs: { allow: [".", "../build/ui-fixtures"] } },
        test: {
          name: "browser",
          include: ["src/**/*.browser.test.{ts,tsx}"],
          browser: {
            enabled: true,
            headless: true,
            provider: playwright({ launchOptions: { executablePath: "/usr/bin/chromium" } }),
            instances: [{ browser: "chromium" }],
            viewport: { width: 1200, height: 800 },
          },
        },
      },
    ],
  },
});
