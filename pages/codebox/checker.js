// The syntax checker's worker: MicroPython itself compiles the student's text and never runs
// it. The page hands over the WebAssembly file's bytes first (a page opened from the disk may
// not let a worker read files), then texts to check; each answer is the compiler's first
// error as "line" and "error" ("SyntaxError: invalid syntax"), or line 0 for a text that
// compiles.
import { loadMicroPython } from "@micropython/micropython-webassembly-pyscript/micropython.mjs";

const HEAP_SIZE = 4 * 1024 * 1024;
const FILE_NAME = "<student>";
const CHECK = `
import sys, io
def _vemto_check(text):
    try:
        compile(text, "${FILE_NAME}", "exec")
        return ""
    except Exception as error:
        report = io.StringIO()
        sys.print_exception(error, report)
        return report.getvalue()
`;

let ready = null;

async function start(wasm) {
  const url = URL.createObjectURL(new Blob([wasm], { type: "application/wasm" }));
  const mp = await loadMicroPython({ url, heapsize: HEAP_SIZE, stdout: () => {}, stderr: () => {} });
  mp.runPython(CHECK);
  return mp.globals.get("_vemto_check");
}

// The report names the student's line in its frame and the error on its last line.
function answer(report) {
  if (!report) return { line: 0, error: "" };
  const frame = report.match(new RegExp(`File "${FILE_NAME}", line (\\d+)`));
  const lines = report.trim().split("\n");
  return { line: frame ? Number(frame[1]) : 0, error: lines[lines.length - 1].trim() };
}

self.onmessage = async (event) => {
  const { wasm, id, text } = event.data;
  if (wasm) {
    ready = start(wasm);
    return;
  }
  try {
    const check = await ready;
    self.postMessage({ id, ...answer(check(text)) });
  } catch (error) {
    self.postMessage({ id, line: 0, error: "", failed: String(error) });
  }
};
