// Bundles the sources of the pages that use npm packages into a program folder, so that no
// page loads anything from the network at run time:
//   node build.mjs PROGRAM_FOLDER
// Every folder beside this script that holds a bundle.json is one page's sources:
//   {
//     "bundles": { "common/js/codebox.js": "index.js" },   output file <- entry file; an
//                                                          output ending in .mjs is a module
//     "copy":    { "ImageEditor/images": "node_modules/svgedit/dist/editor/images" }
//   }
// Bundle outputs are relative to the program folder, entries to the page's folder and copied
// paths to this folder (so that packages' own files can be taken as they are).
import { build } from "esbuild";
import { cpSync, existsSync, readdirSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const HERE = dirname(fileURLToPath(import.meta.url));
const output = process.argv[2];
if (!output) {
  console.error("usage: node build.mjs PROGRAM_FOLDER");
  process.exit(2);
}

const pages = readdirSync(HERE, { withFileTypes: true })
  .filter((entry) => entry.isDirectory() && existsSync(join(HERE, entry.name, "bundle.json")))
  .map((entry) => entry.name);

for (const page of pages) {
  const folder = join(HERE, page);
  const plan = JSON.parse(readFileSync(join(folder, "bundle.json"), "utf8"));
  for (const [target, entry] of Object.entries(plan.bundles || {})) {
    await build({
      entryPoints: [join(folder, entry)],
      outfile: resolve(output, target),
      bundle: true,
      format: target.endsWith(".mjs") ? "esm" : "iife",
      // Branches of a package that run only under Node.js import its own modules at run time;
      // the browser never takes them.
      external: ["fs", "module", "path", "url"],
      minify: true,
      sourcemap: false,
      target: ["chrome100"],
      legalComments: "none",
      loader: { ".svg": "text", ".png": "dataurl", ".woff2": "dataurl", ".py": "text" },
      logLevel: "warning",
    });
  }
  for (const [target, source] of Object.entries(plan.copy || {})) {
    cpSync(join(HERE, source), resolve(output, target), { recursive: true });
  }
}
console.log(`Bundled the pages of ${pages.join(", ")} into ${output}`);
