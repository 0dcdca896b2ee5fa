import { defineConfig, mergeConfig } from "vitest/config";
import base from "./vitest.config.ts";

// Canvas timings run in the same browser engine as the canvas tests, apart from the test suite.
// `npm run bench:canvas` runs them with NODE_ENV=production, so that React runs its production
// build, as in the program: its development build spent a few milliseconds of each gesture on checks.
// With TV_STOCK_COPIES=1 the graph library runs on lodash's own copies, as it comes.
const browser = base.test?.projects?.find((p) => typeof p === "object" && p.test?.name === "browser");

export default mergeConfig(
  { plugins: base.plugins, resolve: process.env.TV_STOCK_COPIES === "1" ? {} : base.resolve },
  defineConfig({
    ...(typeof browser === "object" ? browser : {}),
    test: {
      ...(typeof browser === "object" ? browser.test : {}),
      name: "canvas-bench",
      include: [process.env.BENCH_ONLY ?? "bench/**/*.bench.browser.tsx"],
      testTimeout: 120_000,
    },
  }),
);
