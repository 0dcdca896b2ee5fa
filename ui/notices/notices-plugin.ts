// Writes the licence notices into the build: every npm package with code in the bundle, at the version
// the lock file pins, with its copyright lines and its licence text as the package ships it, then the
// components carried beside the bundle (carried.json). The list is made from the rendered chunks, so
// it cannot fall behind what the program ships; a package without a licence text or a copyright line
// stops the build.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import type { Plugin } from "vite";

const NOTICES_MODULE = path.join("src", "notices", "THIRD_PARTY_NOTICES.ts");
const MARKER = "@@THIRD_PARTY_NOTICES@@";
const MARKER_LITERAL = new RegExp(`(["'\`])${MARKER}\\1`);

export interface Notice {
  name: string;
  version: string;
  license: string;
  copyright: string[];
  text: string;
}

interface Carried {
  components: { name: string; version: string; license: string; copyright: string[] }[];
}

/** The package a module of the bundle comes from, or undefined for the app's own modules. */
export function packageOfModule(id: string): string | undefined {
  const file = id.replace(/^\0/, "").split("?")[0]!.replaceAll("\\", "/");
  const at = file.lastIndexOf("/node_modules/");
  if (at < 0) return undefined;
  const parts = file.slice(at + "/node_modules/".length).split("/");
  const name = parts[0]?.startsWith("@") ? `${parts[0]}/${parts[1] ?? ""}` : parts[0];
  return name === undefined || name === "" || name.endsWith("/") ? undefined : name;
}

/** Lines that name a copyright holder, as they stand in a licence text or a source comment. */
export function copyrightLines(text: string): string[] {
  const lines = text
    .split(/\r?\n/)
    .map((line) => line.replace(/^[\s*/#!]+/, "").trim())
    .filter((line) => /^(Copyright|COPYRIGHT|\([cC]\)|©)\s/.test(line) && !/^copyright\s+(notice|licen[cs]e|holders?|owners?|and|or)\b/i.test(line));
  return [...new Set(lines)];
}

function licenceFile(dir: string): string | undefined {
  const name = readdirSync(dir).find((file) => /^licen[cs]e(\.(md|txt))?$/i.test(file));
  return name === undefined ? undefined : path.join(dir, name);
}

/** The notice of one package: version from the lock file, licence text from the package itself. */
export function packageNotice(root: string, name: string, lock: Record<string, { version?: string }>, sources: string[]): Notice {
  const dir = path.join(root, "node_modules", name);
  const manifest = JSON.parse(readFileSync(path.join(dir, "package.json"), "utf8")) as { version?: string; license?: unknown };
  const locked = lock[`node_modules/${name}`]?.version;
  if (locked === undefined || locked !== manifest.version) {
    throw new Error(`${name} ${manifest.version ?? "?"} is bundled, but the lock file pins ${locked ?? "no such package"}`);
  }
  const file = licenceFile(dir);
  if (file === undefined) throw new Error(`${name} ships no licence text`);
  const text = readFileSync(file, "utf8").trim();
  let copyright = copyrightLines(text);
  // Some licence texts (the EPL's, for one) name no holder; the sources that went into the bundle do.
  if (copyright.length === 0) copyright = [...new Set(sources.flatMap((source) => copyrightLines(readFileSync(source, "utf8"))))];
  if (copyright.length === 0) throw new Error(`${name} names no copyright holder in its licence or its bundled sources`);
  return { name, version: locked, license: typeof manifest.license === "string" ? manifest.license : "see the licence text", copyright, text };
}

export function carriedNotices(noticesDir: string): Notice[] {
  const carried = JSON.parse(readFileSync(path.join(noticesDir, "carried.json"), "utf8")) as Carried;
  return carried.components.map((component) => ({
    ...component,
    text: readFileSync(path.join(noticesDir, "texts", `${component.license}.txt`), "utf8").trim(),
  }));
}

export function noticesText(notices: Notice[]): string {
  const sections = notices.map((notice) => {
    // A licence text that already holds the copyright lines is shown as it is; otherwise they come first.
    const lines = notice.copyright.filter((line) => !notice.text.includes(line));
    return [`## ${notice.name} ${notice.version}`, `License: ${notice.license}`, ...(lines.length > 0 ? [lines.join("\n")] : []), notice.text].join("\n\n");
  });
  return [
    "# Third-party notices",
    "The following open source components are redistributed with Tarnivo Veldric and its companion applications, each with its licence.",
    ...sections,
  ].join("\n\n") + "\n";
}

/** Module ids with code in the rendered chunks, grouped by the package they come from. */
export function bundledPackages(modulesByChunk: Iterable<Record<string, { renderedLength: number }>>): Map<string, string[]> {
  const packages = new Map<string, string[]>();
  for (const modules of modulesByChunk) {
    for (const [id, module] of Object.entries(modules)) {
      const name = packageOfModule(id);
      if (name === undefined || module.renderedLength === 0) continue;
      packages.set(name, [...(packages.get(name) ?? []), id.replace(/^\0/, "").split("?")[0]!]);
    }
  }
  return packages;
}

export function thirdPartyNotices(root: string): Plugin {
  const noticesModule = path.join(root, NOTICES_MODULE);
  return {
    name: "third-party-notices",
    apply: "build",
    load(id) {
      return path.normalize(id) === noticesModule ? `export default "${MARKER}";` : null;
    },
    renderChunk(code, _chunk, _options, meta) {
      if (!MARKER_LITERAL.test(code)) return null;
      const lock = (JSON.parse(readFileSync(path.join(root, "package-lock.json"), "utf8")) as { packages: Record<string, { version?: string }> }).packages;
      const packages = bundledPackages(Object.values(meta.chunks).map((chunk) => chunk.modules));
      const notices = [...packages.keys()]
        .sort()
        .map((name) => packageNotice(root, name, lock, (packages.get(name) ?? []).filter((file) => existsSync(file))));
      const text = noticesText([...notices, ...carriedNotices(path.join(root, "notices"))]);
      return { code: code.replace(MARKER_LITERAL, () => JSON.stringify(text)), map: null };
    },
  };
}
