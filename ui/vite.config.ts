import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { thirdPartyNotices } from "./notices/notices-plugin.ts";

/** lodash as the graph library imports it, with the canvas's own deep copy and merge (see that module). */
export const lodashWithFastCopies = { find: /^lodash-es$/, replacement: fileURLToPath(new URL("./src/canvas/object-copies.ts", import.meta.url)) };

// The shell carries ui/dist as the program's front-end files; the development server's port is the
// one the application context names. The licence notices are written from what the bundle holds.
// Workers are module workers, as the page starts them.
export default defineConfig({
  plugins: [react(), thirdPartyNotices(import.meta.dirname)],
  resolve: { alias: [lodashWithFastCopies] },
  build: { outDir: "dist", emptyOutDir: true },
  worker: { format: "es" },
  server: { port: 1430, strictPort: true },
});
