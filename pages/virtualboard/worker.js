// The virtual board's processor: one MicroPython VM fed character by character from the shared
// input ring, behaving at its prompt like the ESP32 the lessons are written for. Its files live
// in the VM's memory; every change is reported to the page, which has the program keep them.
import { Ctrl, State, PINS_OFFSET, PIN_COUNT, RING_OFFSET, RING_SIZE, OUT_OFFSET, OUT_SIZE } from "./shared.js";
import { loadMicroPython } from "./micropython.mjs";

const BANNER =
  "MicroPython v1.9.4-8-ga9a3caad0 on 2018-05-11; ESP32 module with ESP32 (virtual board)\r\n" +
  'Type "help()" for more information.\r\n';
const RESET_TEXT = {
  power: "ets Jun  8 2016 00:22:57\r\n\r\nrst:0x1 (POWERON_RESET),boot:0x13 (SPI_FAST_FLASH_BOOT)\r\n",
  machine: "ets Jun  8 2016 00:22:57\r\n\r\nrst:0xc (SW_CPU_RESET),boot:0x13 (SPI_FAST_FLASH_BOOT)\r\n",
  soft: "PYB: soft reboot\r\n",
  crash: "ets Jun  8 2016 00:22:57\r\n\r\nrst:0x10 (RTCWDT_RTC_RESET),boot:0x13 (SPI_FAST_FLASH_BOOT)\r\n",
};
// Raw-paste lets the program send a whole file without waiting for echoes.
const PASTE_WINDOW = 256;
// More than an ESP32 has for Python, yet little enough to keep the program light.
const HEAP_SIZE = 2 * 1024 * 1024;
const FLASH_ROOT = "/flash";
const SHIM_ROOT = "/board";
const ABSENT = ["deflate", "zlib", "js", "jsffi"];
const CR = 13, LF = 10, CTRL_A = 1, CTRL_B = 2, CTRL_C = 3, CTRL_D = 4, CTRL_E = 5, BACKSPACE = 8, DELETE = 127;

const start = await new Promise((resolve) => {
  self.onmessage = (event) => resolve(event.data);
});
// The one way to the page that stays once the worker's ways out are closed.
const post = self.postMessage.bind(self);
const ctrl = new Int32Array(start.control, 0, PINS_OFFSET / 4);
const pinLevels = new Int32Array(start.control, PINS_OFFSET, PIN_COUNT);
const ring = new Uint8Array(start.control, RING_OFFSET, RING_SIZE);
const outRing = new Uint8Array(start.control, OUT_OFFSET, OUT_SIZE);

// ---- loading the VM with memory the page can reach ----

// The VM only notices Ctrl-C through a flag in its own memory, which it checks on every jump,
// so a tight loop never calls out to JavaScript. Turning the module's memory into shared
// memory lets the page set that flag while this thread is busy in the VM.
function shareMemory(bytes) {
  const binary = new Uint8Array(bytes);
  let at = 8;
  while (at < binary.length) {
    const id = binary[at++];
    let size = 0, shift = 0, byte;
    do { byte = binary[at++]; size |= (byte & 127) << shift; shift += 7; } while (byte & 128);
    if (id === 5) {
      // Memory section: count, then limits; flag 1 (minimum and maximum) becomes 3 (shared).
      if (binary[at] !== 1 || binary[at + 1] !== 1) throw new Error("unexpected memory section in the VM");
      binary[at + 1] = 3;
      return binary;
    }
    at += size;
  }
  throw new Error("no memory section in the VM");
}

// The browser's TextDecoder refuses views of shared memory, which the VM's strings now are:
// it is given a copy.
const decode = TextDecoder.prototype.decode;
TextDecoder.prototype.decode = function (input, options) {
  const unshared = input && input.buffer instanceof SharedArrayBuffer ? input.slice() : input;
  return decode.call(this, unshared, options);
};

let memory = null;
const instantiate = WebAssembly.instantiate;
WebAssembly.instantiate = async (source, imports) => {
  const bytes = source instanceof Response ? await source.arrayBuffer() : source;
  const result = await instantiate(shareMemory(bytes), imports);
  memory = result.instance.exports.memory;
  return result;
};
// The module streams its file when it can; reading it whole lets the memory flag be changed.
WebAssembly.instantiateStreaming = async (response, imports) =>
  WebAssembly.instantiate(await (await response).arrayBuffer(), imports);

// ---- output: LF becomes CR LF like the ESP32 console, into the shared output ring ----
// The counters wrap around as 32-bit numbers; ring positions are taken from their low bits.
let outWrite = Atomics.load(ctrl, Ctrl.OUT_WRITE);
let lastByte = 0;
let muted = false;
let captured = null;
// Bytes of the VM's own output to leave out: the raw REPL's "OK", which raw-paste never says.
let dropped = 0;
// The output the page has been told of; it looks for more on its own as well.
let announced = outWrite;

function put(byte) {
  while (((outWrite - Atomics.load(ctrl, Ctrl.OUT_READ)) | 0) >= OUT_SIZE) {
    flush();
    Atomics.wait(ctrl, Ctrl.OUT_READ, Atomics.load(ctrl, Ctrl.OUT_READ), 100);
  }
  outRing[outWrite & (OUT_SIZE - 1)] = byte;
  outWrite = (outWrite + 1) | 0;
  Atomics.store(ctrl, Ctrl.OUT_WRITE, outWrite);
}

function emit(byte) {
  if (muted) return;
  if (dropped > 0) {
    dropped--;
    return;
  }
  if (captured) {
    captured.push(byte);
    return;
  }
  if (byte === LF && lastByte !== CR) put(CR);
  put(byte);
  lastByte = byte;
}

const encoder = new TextEncoder();
function emitText(text) {
  for (const byte of encoder.encode(text)) emit(byte);
}

// The board is about to wait, or has answered: the page sends what is there without delay.
function flush() {
  releaseFrame();
  if (announced === outWrite) return;
  announced = outWrite;
  post({ type: "out" });
}

// A traceback names the program's frames only, as a board's does: the lines of frames in this
// board's own Python (its files under /board/) are left out of what the VM prints. A line is
// held back only while it still begins as such a frame line.
const SHIM_FRAME = encoder.encode(`  File "${SHIM_ROOT}/`);
let frameHeld = [];
let atLineStart = true;
let droppingFrame = false;

function releaseFrame() {
  const held = frameHeld;
  frameHeld = [];
  for (const b of held) emit(b);
}

function printed(bytes) {
  for (const byte of bytes) {
    if (droppingFrame) {
      droppingFrame = byte !== LF;
      atLineStart = byte === LF;
      continue;
    }
    if ((atLineStart || frameHeld.length) && byte === SHIM_FRAME[frameHeld.length]) {
      frameHeld.push(byte);
      atLineStart = false;
      if (frameHeld.length === SHIM_FRAME.length) {
        frameHeld = [];
        droppingFrame = true;
      }
      continue;
    }
    releaseFrame();
    emit(byte);
    atLineStart = byte === LF;
  }
}

const mp = await loadMicroPython({
  stdout: printed,
  linebuffer: false,
  heapsize: HEAP_SIZE,
  url: new URL("micropython.wasm", import.meta.url).href,
});
const module = mp._module;

// ---- Ctrl-C: find the words that mp_sched_keyboard_interrupt() writes ----
function calibrateInterrupt() {
  const before = new Int32Array(memory.buffer).slice();
  module._mp_sched_keyboard_interrupt();
  const heap = new Int32Array(memory.buffer);
  const changed = [];
  for (let i = 0; i < before.length; i++) if (before[i] !== heap[i]) changed.push([i, before[i], heap[i]]);
  for (const [i, old] of changed) heap[i] = old;
  // The pending-exception slot now points at the VM's static KeyboardInterrupt object, whose
  // traceback pointer (third word) must be cleared so each interrupt gets a fresh traceback.
  const pending = changed.find(([, , value]) => value > 1024 && value % 4 === 0);
  if (!pending || changed.length > 3) throw new Error("cannot locate the VM's interrupt flags");
  const exceptionIndex = pending[2] / 4;
  return {
    pendingIndex: pending[0],
    pendingValue: pending[2],
    idle: changed.map(([i, old]) => [i, old]),
    words: [[exceptionIndex + 2, 0], ...changed.map(([i, , value]) => [i, value])],
  };
}
const interrupt = calibrateInterrupt();

// Leaves the running state; answers whether an interrupt arrived that the VM never took.
function endRun() {
  while (Atomics.compareExchange(ctrl, Ctrl.STATE, State.RUNNING, State.IDLE) !== State.RUNNING) {
    if (Atomics.load(ctrl, Ctrl.STATE) === State.IDLE) break;
  }
  const heap = new Int32Array(memory.buffer);
  const untaken = Atomics.load(heap, interrupt.pendingIndex) === interrupt.pendingValue;
  for (const [i, value] of interrupt.idle) Atomics.store(heap, i, value);
  return untaken;
}

// Every run starts with Ctrl-C as the interrupt, as the firmware's REPL sets it before each
// statement and file; a program may turn it off for the rest of its run.
function beginRun() {
  Atomics.store(ctrl, Ctrl.INTR_CHAR, CTRL_C);
  Atomics.store(ctrl, Ctrl.STATE, State.RUNNING);
}

// ---- input ring ----
function takeByte() {
  const read = Atomics.load(ctrl, Ctrl.IN_READ);
  if (Atomics.load(ctrl, Ctrl.IN_WRITE) === read) return -1;
  const byte = ring[read & (RING_SIZE - 1)];
  Atomics.store(ctrl, Ctrl.IN_READ, (read + 1) | 0);
  return byte;
}

// Waits for input; gives -1 when an interrupt came first or the time ran out.
function waitByte(interrupts, timeoutMs) {
  for (;;) {
    const byte = takeByte();
    if (byte >= 0) return byte;
    if (Atomics.load(ctrl, Ctrl.INTERRUPTS) !== interrupts) return -1;
    const written = Atomics.load(ctrl, Ctrl.IN_WRITE);
    if (Atomics.load(ctrl, Ctrl.IN_READ) !== written) continue;
    if (Atomics.wait(ctrl, Ctrl.IN_WRITE, written, timeoutMs) === "timed-out") return -1;
  }
}

// ---- files: every change since the last look goes to the page ----
const DIRECTORY = null;
let agreed = new Map();

function sameBytes(a, b) {
  if (a === DIRECTORY || b === DIRECTORY) return a === b;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// Calls visit(name, full path, stat) for every file and folder of the flash, folders first.
function walkFlash(visit, folder = FLASH_ROOT, prefix = "") {
  for (const entry of module.FS.readdir(folder)) {
    if (entry === "." || entry === "..") continue;
    const full = `${folder}/${entry}`;
    const stat = module.FS.stat(full);
    visit(prefix + entry, full, stat);
    if (module.FS.isDir(stat.mode)) walkFlash(visit, full, `${prefix}${entry}/`);
  }
}

function readFlash() {
  const found = new Map();
  walkFlash((name, full, stat) => found.set(name, module.FS.isDir(stat.mode) ? DIRECTORY : module.FS.readFile(full)));
  return found;
}

function syncFlash() {
  const now = readFlash();
  // What is gone goes first, so that the flash on the computer has room for what came.
  const changes = [];
  for (const name of agreed.keys()) if (!now.has(name)) changes.push({ name, data: null });
  for (const [name, data] of now) {
    if (agreed.has(name) && sameBytes(agreed.get(name), data)) continue;
    changes.push({ name, data: data === DIRECTORY ? "dir" : data });
  }
  agreed = now;
  if (changes.length) post({ type: "files", changes });
}

function loadFlash(files) {
  module.FS.mkdir(FLASH_ROOT);
  const names = Object.keys(files).sort();
  for (const name of names) {
    try {
      if (files[name] === "dir") module.FS.mkdirTree(`${FLASH_ROOT}/${name}`);
      else {
        const parent = name.includes("/") ? name.slice(0, name.lastIndexOf("/")) : "";
        if (parent) module.FS.mkdirTree(`${FLASH_ROOT}/${parent}`);
        module.FS.writeFile(`${FLASH_ROOT}/${name}`, files[name]);
      }
    } catch (error) {
      console.error(`virtual board: cannot load ${name}: ${error}`);
    }
  }
  agreed = readFlash();
}

// ---- the flash: a board's size, and only names the board's folder on the computer can hold ----
// A file takes whole blocks, as on the board's FAT file system, and so does a folder. Writing
// past the end of the flash raises OSError 28 (ENOSPC, as the board's firmware numbers it), a
// name the folder cannot hold OSError 22 (EINVAL), as a board's file system refuses a bad name.
const ENOSPC = 28, EINVAL = 22;
// The file system's flag for a stream that writes at the end of its file.
const O_APPEND = 1024;
const FLASH = start.flashSize;
const FOLDER_UNFIT = /[\\:*?"<>|\x00-\x1f]|[ .]$|^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\.|$)/i;
let flashLimited = false;

function flashPath(path) {
  const steps = [];
  for (const step of (path.startsWith("/") ? path : `${module.FS.cwd()}/${path}`).split("/")) {
    if (step === "..") steps.pop();
    else if (step && step !== ".") steps.push(step);
  }
  const full = "/" + steps.join("/");
  return full.startsWith(FLASH_ROOT + "/") ? full : null;
}

function blocksOf(bytes) {
  return Math.ceil(bytes / FLASH.block) * FLASH.block;
}

function flashUsed() {
  let used = 0;
  walkFlash((name, full, stat) => { used += module.FS.isDir(stat.mode) ? FLASH.block : blocksOf(stat.size); });
  return used;
}

function checkName(path) {
  const full = flashPath(path);
  if (!full) return;
  const name = full.slice(full.lastIndexOf("/") + 1);
  if (encoder.encode(name).length > 255 || FOLDER_UNFIT.test(name)) throw new module.FS.ErrnoError(EINVAL);
}

function limitFlash() {
  const FS = module.FS;
  const { mknod, rename, symlink, write } = FS;
  FS.mknod = function (path) {
    if (flashLimited) {
      checkName(path);
      if (flashPath(path) && flashUsed() + (FS.isDir(arguments[1]) ? FLASH.block : 0) > FLASH.bytes)
        throw new FS.ErrnoError(ENOSPC);
    }
    return mknod.apply(this, arguments);
  };
  FS.rename = function (oldPath, newPath) {
    if (flashLimited) checkName(newPath);
    return rename.apply(this, arguments);
  };
  FS.symlink = function (target, path) {
    if (flashLimited && flashPath(path)) throw new FS.ErrnoError(EINVAL);
    return symlink.apply(this, arguments);
  };
  FS.write = function (stream, buffer, offset, length, position) {
    if (flashLimited && stream.path && flashPath(stream.path)) {
      const size = stream.node.usedBytes || 0;
      const end = stream.flags & O_APPEND ? size + length : (position ?? stream.position) + length;
      const grows = blocksOf(end) - blocksOf(size);
      if (grows > 0 && flashUsed() + grows > FLASH.bytes) throw new FS.ErrnoError(ENOSPC);
    }
    return write.apply(this, arguments);
  };
}

let lastFlashSync = 0;
// A program that waits is a good moment to keep what it wrote so far.
function syncWhileWaiting() {
  if (performance.now() - lastFlashSync > 200) {
    syncFlash();
    lastFlashSync = performance.now();
  }
}

// ---- what Python reaches through the _board module ----
function sleepMs(ms) {
  flush();
  syncWhileWaiting();
  const interrupts = Atomics.load(ctrl, Ctrl.INTERRUPTS);
  const end = performance.now() + Math.max(0, Number(ms) || 0);
  for (;;) {
    const left = end - performance.now();
    if (Atomics.load(ctrl, Ctrl.INTERRUPTS) !== interrupts) return true;
    if (left <= 0) return false;
    Atomics.wait(ctrl, Ctrl.INTERRUPTS, interrupts, left);
  }
}

// One line typed in the terminal, echoed like the board's line editor, which keeps printable
// ASCII (32..126) only and drops every other byte unechoed; null when interrupted, after which
// the pending KeyboardInterrupt is raised by the Python side's next jump.
function readLine() {
  flush();
  syncWhileWaiting();
  const interrupts = Atomics.load(ctrl, Ctrl.INTERRUPTS);
  let line = "";
  for (;;) {
    const byte = waitByte(interrupts, 200);
    if (byte < 0) {
      if (Atomics.load(ctrl, Ctrl.INTERRUPTS) !== interrupts) return null;
      syncWhileWaiting();
      continue;
    }
    if (byte === CR) { emitText("\r\n"); flush(); return line; }
    if (byte === BACKSPACE || byte === DELETE) {
      if (line.length) {
        line = line.slice(0, -1);
        emitText("\b \b");
      }
    } else if (byte >= 32 && byte <= 126) {
      line += String.fromCharCode(byte);
      emit(byte);
    }
    flush();
  }
}

// One byte as it arrives, unechoed, for sys.stdin.buffer; -1 when interrupted.
function readByte() {
  flush();
  syncWhileWaiting();
  const interrupts = Atomics.load(ctrl, Ctrl.INTERRUPTS);
  for (;;) {
    const byte = waitByte(interrupts, 200);
    if (byte >= 0) return byte;
    if (Atomics.load(ctrl, Ctrl.INTERRUPTS) !== interrupts) return -1;
    syncWhileWaiting();
  }
}

function requestReset(reason) {
  flush();
  syncFlash();
  post({ type: "reset", reason });
  // The page ends this thread once it has sent what the VM printed; nothing of the old VM may
  // run in the meantime.
  const never = new Int32Array(new SharedArrayBuffer(4));
  for (;;) Atomics.wait(never, 0, 0);
}

// Output pins: the picture hears of every change of level; every pin starts low.
const outputLevels = new Map();
function pinOut(pin, level) {
  const value = level ? 1 : 0;
  if ((outputLevels.get(pin) ?? 0) === value) return;
  outputLevels.set(pin, value);
  flush();
  post({ type: "pin", pin: Number(pin), level: value });
}

// Input pins read what the picture puts on them; -1 where it puts nothing.
function pinIn(pin) {
  return pin >= 0 && pin < PIN_COUNT ? Atomics.load(pinLevels, pin) : -1;
}

function eraseFlash() {
  const files = [...readFlash().entries()].sort(([a], [b]) => (a < b ? 1 : -1));
  for (const [name, data] of files) {
    if (data === DIRECTORY) module.FS.rmdir(`${FLASH_ROOT}/${name}`);
    else module.FS.unlink(`${FLASH_ROOT}/${name}`);
  }
  syncFlash();
}

// ---- what a program reaches: the board, and nothing of the browser ----

// A function Python may call but not climb out of: no prototype, so no constructor, no
// Function and no global object behind it. The VM calls a method through its "call", which is
// given one of the same kind.
function plainFunction(body) {
  const plain = (...args) => body(...args);
  const call = (self, ...args) => body(...args);
  Object.setPrototypeOf(call, null);
  plain.call = Object.freeze(call);
  Object.setPrototypeOf(plain, null);
  return Object.freeze(plain);
}

function plainModule(functions) {
  const module = Object.create(null);
  for (const [name, body] of Object.entries(functions)) module[name] = plainFunction(body);
  return Object.freeze(module);
}

// The browser's ways out of this worker, gone before the first program runs: the network, other
// workers, and the page (whose messages go through the one reference kept in post).
const WAYS_OUT = ["fetch", "XMLHttpRequest", "WebSocket", "WebSocketStream", "WebTransport", "EventSource",
  "Worker", "SharedWorker", "importScripts", "BroadcastChannel", "caches", "indexedDB", "navigator",
  "postMessage", "onmessage", "Request", "Response", "Headers", "MessageChannel", "MessagePort"];
function closeWaysOut() {
  for (let scope = self; scope && scope !== Object.prototype; scope = Object.getPrototypeOf(scope)) {
    for (const name of WAYS_OUT) {
      if (Object.getOwnPropertyDescriptor(scope, name)) delete scope[name];
    }
  }
  // The VM's js module stands for the global object; a program that gets hold of it anyway
  // finds an empty one.
  globalThis.proxy_js_ref[0] = Object.freeze(Object.create(null));
}

mp.registerJsModule("_board", plainModule({
  sleep_ms: sleepMs,
  read_line: readLine,
  read_byte: readByte,
  write: (text) => emitText(String(text)),
  reset: () => requestReset("machine"),
  kbd_intr: (chr) => Atomics.store(ctrl, Ctrl.INTR_CHAR, chr | 0),
  erase_flash: eraseFlash,
  pin_out: pinOut,
  pin_in: pinIn,
}));

// ---- start-up ----
module.FS.mkdir(SHIM_ROOT);
for (const [name, text] of Object.entries(start.shims)) module.FS.writeFile(`${SHIM_ROOT}/${name}`, text);
// What the folder already holds is loaded whole, even past the flash's size.
limitFlash();
loadFlash(start.files);
flashLimited = true;
module.FS.chdir(FLASH_ROOT);
closeWaysOut();
// The board plays the ESP32's v1.9.4: it inflates with uzlib, and a program finds neither the
// VM's newer modules nor the browser's.
mp.runPython(`import sys\nsys.path.append('${SHIM_ROOT}')\nimport _boot\n_boot.install(${JSON.stringify(ABSENT)}, {"uzlib": "_board_uzlib"})`);

post({ type: "memory", memory, interruptWords: interrupt.words });

emitText(RESET_TEXT[start.reason] || RESET_TEXT.power);
flush();
// boot.py and main.py run in the REPL's namespace, as on the board, so boot.py's functions
// can be called from the prompt. Ctrl-C stops them and the board goes on to the prompt; one
// more Ctrl-C (connecting sends them until the prompt shows) may come while the traceback of
// the first is printed, and ends only that file's start, as the firmware's would.
// Powered on with the BOOT button held, or asked to start without it, the board leaves main.py
// out: a main.py that never ends and turned Ctrl-C off cannot keep the board from its prompt.
const BOOT_BUTTON = 0;
const withoutMain = start.reason === "safe" || Atomics.load(pinLevels, BOOT_BUTTON) === 0;
beginRun();
for (const file of withoutMain ? ["boot.py"] : ["boot.py", "main.py"]) {
  try {
    mp.runPython(`_boot.run_file('${file}', globals())`);
  } catch (error) {
    if (!error || error.type !== "KeyboardInterrupt") throw error;
  }
}
flush();
endRun();
syncFlash();

muted = true;
mp.replInit();
muted = false;
emitText(BANNER + ">>> ");
flush();

// ---- the REPL ----
// In the raw REPL a carriage return is only part of the program; Ctrl-D alone runs it.
function feed(byte, runsCode = byte === CR || byte === CTRL_D) {
  beginRun();
  const result = mp.replProcessChar(byte);
  const untaken = endRun();
  if (runsCode) syncFlash();
  if (result !== 0) requestReset("soft");
  // A Ctrl-C that came while the REPL was only editing the line belongs to the line editor.
  if (untaken) feed(CTRL_C);
}

// Ctrl-B on an empty line makes the prompt print its banner again: the board's, not the VM's.
function feedCtrlB() {
  captured = [];
  feed(CTRL_B);
  const text = new TextDecoder().decode(Uint8Array.from(captured));
  captured = null;
  emitText(text.includes("MicroPython v") ? "\r\n" + BANNER + ">>> " : text);
}

// ---- the raw REPL, with raw-paste ----
let mode = "friendly"; // or "raw", or "paste"
let rawStart = []; // the first bytes of the raw REPL's line, enough to tell a raw-paste request
let paste = null;

// Ctrl-A on an empty line enters the raw REPL, which the VM's answer shows.
function feedCtrlA() {
  captured = [];
  feed(CTRL_A);
  const text = new TextDecoder().decode(Uint8Array.from(captured));
  captured = null;
  if (text.includes("raw REPL; CTRL-B to exit")) {
    mode = "raw";
    rawStart = [];
  }
  emitText(text);
}

function rawByte(byte) {
  if (byte === CTRL_A) {
    const pasteAsked = rawStart.length === 2 && rawStart[0] === CTRL_E && rawStart[1] === 0x41;
    // The VM's line is cleared first, so that it never acts on the request itself.
    feed(CTRL_C);
    if (pasteAsked) startPaste();
    else feed(CTRL_A);
    rawStart = [];
  } else if (byte === CTRL_B) {
    mode = "friendly";
    feedCtrlB();
  } else if (byte === CTRL_D) {
    // "OK" leaves before the program runs, as a board sends it, however long the program takes.
    emitText("OK");
    flush();
    dropped = 2;
    feed(CTRL_D);
    rawStart = [];
  } else {
    feed(byte, false);
    if (byte === CTRL_C) rawStart = [];
    else if (rawStart.length < 3) rawStart.push(byte);
  }
}

// Raw-paste: the window announced, one more window each time one has been taken, and the
// program run once Ctrl-D ends it, as the raw REPL runs it but without its "OK".
function startPaste() {
  for (const byte of [0x52, 0x01, PASTE_WINDOW & 0xff, PASTE_WINDOW >> 8, 0x01]) emit(byte);
  mode = "paste";
  paste = { data: [], remain: PASTE_WINDOW };
}

function pasteByte(byte) {
  if (byte === CTRL_D) {
    emit(CTRL_D);
    flush();
    mode = "raw";
    const data = paste.data;
    paste = null;
    if (!data.length) {
      emitText("\x04\x04>");
      return;
    }
    for (const b of data) feed(b, false);
    dropped = 2;
    feed(CTRL_D);
  } else if (byte === CTRL_C) {
    mode = "raw";
    paste = null;
    emitText("\x04\x04KeyboardInterrupt: \r\n\x04>");
  } else {
    paste.data.push(byte);
    if (--paste.remain === 0) {
      emit(0x01);
      flush();
      paste.remain = PASTE_WINDOW;
    }
  }
}

// The normal prompt's line editor keeps printable ASCII only, as on the board: a byte beyond
// ASCII is dropped unechoed. Output is sent once no more input waits, so an answer of many
// characters leaves as one piece.
for (;;) {
  const byte = waitByte(Atomics.load(ctrl, Ctrl.INTERRUPTS), 1000);
  if (byte < 0) continue;
  if (mode === "paste") pasteByte(byte);
  else if (mode === "raw") rawByte(byte);
  else if (byte === LF || byte >= 0x80) continue;
  else if (byte === CTRL_B) feedCtrlB();
  else if (byte === CTRL_A) feedCtrlA();
  else feed(byte);
  if (Atomics.load(ctrl, Ctrl.IN_WRITE) === Atomics.load(ctrl, Ctrl.IN_READ)) flush();
}
