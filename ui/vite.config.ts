import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The shell carries ui/dist as the program's front-end files; the development server's port is the
// one the application context names.
export default defineConfig({
  plugins: [react()],
  build: { outDir: "dist", emptyOutDir: true },
  server: { port: 1430, strictPort: true },
});
