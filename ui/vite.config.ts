import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { thirdPartyNotices } from "./notices/notices-plugin.ts";

// The shell carries ui/dist as the program's front-end files; the development server's port is the
// one the application context names. The licence notices are written from what the bundle holds.
// Workers are module workers, as the page starts them.
export default defineConfig({
  plugins: [react(), thirdPartyNotices(import.meta.dirname)],
  build: { outDir: "dist", emptyOutDir: true },
  worker: { format: "es" },
  server: { port: 1430, strictPort: true },
});
