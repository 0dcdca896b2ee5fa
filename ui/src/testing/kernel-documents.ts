// The documents the program carries, as the kernel's build writes them (build/ui-fixtures); ./test
// builds them before the front end's tests run.

import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import type { JsonObject } from "../model/json.ts";

const FIXTURE = fileURLToPath(new URL("../../../build/ui-fixtures/kernel_documents.json", import.meta.url));

export function kernelDocuments(): JsonObject[] {
  const path = process.env.TV_UI_FIXTURES ?? FIXTURE;
  if (!existsSync(path)) {
    throw new Error(`${path} is missing: build the kernel first (./test, or cmake --build build --target ui_fixtures)`);
  }
  return JSON.parse(readFileSync(path, "utf8")) as JsonObject[];
}
