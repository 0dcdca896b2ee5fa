import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Pure modules run in node; screens that need a document run under happy-dom (*.dom.test.tsx).
export default defineConfig({
  plugins: [react()],
  test: {
    projects: [
      {
        extends: true,
        test: { name: "node", environment: "node", include: ["src/**/*.test.ts"] },
      },
      {
        extends: true,
        test: { name: "dom", environment: "happy-dom", include: ["src/**/*.dom.test.tsx"] },
      },
    ],
  },
});
