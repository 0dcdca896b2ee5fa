import { defineConfig } from "vite";

// The benchmark is bundled into one plain script so the Node the setup installs runs it as it is.
export default defineConfig({
  build: {
    ssr: "bench/model-bench.ts",
    outDir: "bench-dist",
    emptyOutDir: true,
    target: "node20",
  },
  ssr: { noExternal: true },
  logLevel: "warn",
});
