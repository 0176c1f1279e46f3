// Syntax errors shown before Run: a moment after the student stops typing, the text goes to
// MicroPython's own compiler in a worker (see checker.js) and its first error is marked on its
// line, with the same plain-words explanation as an error the board reports. The worker is
// started once per page, the first time a box asks, and serves every box of the page.
import { linter } from "@codemirror/lint";

// How long the text must rest before it is checked.
export const CHECK_DELAY = 150;

// Where the worker's module and the compiler's WebAssembly file lie: beside this bundle.
const HERE = document.currentScript ? document.currentScript.src : location.href;

let worker = null;
let nextId = 1;
const waiting = new Map();

function readFile(name, type) {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open("GET", new URL(name, HERE).href);
    request.responseType = type;
    request.onload = () => (request.status === 200 || request.status === 0) && request.response
      ? resolve(request.response) : reject(new Error(name + " cannot be read"));
    request.onerror = () => reject(new Error(name + " cannot be read"));
    request.send();
  });
}

// The worker runs from a copy of its module, as a page opened from the disk may not start one
// from a file.
async function startWorker() {
  const [module, wasm] = await Promise.all([readFile("pycheck.mjs", "text"), readFile("micropython.wasm", "arraybuffer")]);
  const started = new Worker(URL.createObjectURL(new Blob([module], { type: "text/javascript" })), { type: "module" });
  started.onmessage = (event) => {
    const resolve = waiting.get(event.data.id);
    waiting.delete(event.data.id);
    if (resolve) resolve(event.data);
  };
  started.postMessage({ wasm }, [wasm]);
  return started;
}

// The compiler's first error in the text: { line, error }, line 0 when there is none.
export async function check(text) {
  if (!worker) worker = startWorker();
  const started = await worker;
  const id = nextId++;
  return new Promise((resolve) => {
    waiting.set(id, resolve);
    started.postMessage({ id, text });
  });
}

// The line of the innermost bracket that is never closed, if it opened before the compiler's
// error, else 0: the compiler reports a bracket left open where the text no longer makes
// sense, often lines later or past the end, while the student has to fix the line that opened
// it. Brackets inside strings and comments do not count.
export function openBracketLine(text, errorLine) {
  const open = [];
  let line = 1;
  let quote = "";
  for (let at = 0; at < text.length; at++) {
    const char = text[at];
    if (char === "\n") {
      line++;
      if (quote.length === 1) quote = "";
    } else if (quote) {
      if (char === "\\") at++;
      else if (text.startsWith(quote, at)) {
        at += quote.length - 1;
        quote = "";
      }
    } else if (char === "#") {
      while (at + 1 < text.length && text[at + 1] !== "\n") at++;
    } else if (char === "'" || char === "\"") {
      quote = text.startsWith(char.repeat(3), at) ? char.repeat(3) : char;
      at += quote.length - 1;
    } else if ("([{".includes(char)) {
      open.push(line);
    } else if (")]}".includes(char)) {
      open.pop();
    }
  }
  return open.length && open[open.length - 1] <= errorLine ? open[open.length - 1] : 0;
}

function texts(name) {
  return typeof VemtoTexts === "object" ? VemtoTexts.section(name) : null;
}

// The student's words for the error: the line, the error and what it usually means.
function describe(line, error) {
  const name = error.split(":")[0];
  const message = error.slice(name.length + 1).trim();
  const lesson = texts("Lesson");
  const explain = texts("PythonErrors");
  const head = lesson ? VemtoTexts.fill(lesson.errorAt, { line, error: name, message }) : `${line}: ${error}`;
  return explain && Object.hasOwn(explain, name) ? `${head}\n${explain[name]}` : head;
}

// The linter of a box: one mark on the line to fix, or none.
export function syntaxCheck(onResult = () => {}) {
  return linter(async (view) => {
    const text = view.state.doc.toString();
    const result = await check(text);
    if (view.state.doc.toString() !== text) return [];
    onResult(result);
    if (!result.line) return [];
    const lines = view.state.doc.lines;
    const line = Math.min(openBracketLine(text, result.line) || result.line, lines);
    const at = view.state.doc.line(line);
    return [{ from: at.from, to: at.to, severity: "error", message: describe(line, result.error) }];
  }, { delay: CHECK_DELAY });
}
