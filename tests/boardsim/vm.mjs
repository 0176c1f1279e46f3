// The board's processor: one MicroPython VM fed character by character from the shared
// input ring, with its flash file system mirrored into a folder of the host.
import { workerData, parentPort } from "node:worker_threads";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Ctrl, RING_OFFSET, RING_SIZE, State, OUT_LIMIT } from "./shared.mjs";
import { TFlashMirror } from "./flash.mjs";

// The firmware the board plays: what its banner says, whether its raw REPL offers raw-paste
// (MicroPython 1.14 and later), with the flow-control window it announces, and which of the
// VM's modules it lacks or has under another name: v1.9.4 inflates with `uzlib`, newer
// firmware with `deflate`, and neither carries the `zlib` of the VM's build nor the browser's
// `js` and `jsffi`.
const FIRMWARES = {
  "v1.9.4": {
    name: "MicroPython v1.9.4-8-ga9a3caad0 on 2018-05-11; ESP32 module with ESP32",
    rawPaste: false,
    absent: ["deflate", "zlib", "js", "jsffi"],
    modules: { uzlib: "_board_uzlib" },
  },
  "v1.22.2": {
    name: "MicroPython v1.22.2 on 2024-02-22; Generic ESP32 module with ESP32",
    rawPaste: true,
    absent: ["zlib", "js", "jsffi"],
    modules: {},
  },
};
const FIRMWARE = FIRMWARES[workerData.firmware];
const BANNER = FIRMWARE.name + "\r\n" + 'Type "help()" for more information.\r\n';
const PASTE_WINDOW = 128;
const RESET_TEXT = {
  power: "ets Jun  8 2016 00:22:57\r\n\r\nrst:0x1 (POWERON_RESET),boot:0x13 (SPI_FAST_FLASH_BOOT)\r\n",
  machine: "ets Jun  8 2016 00:22:57\r\n\r\nrst:0xc (SW_CPU_RESET),boot:0x13 (SPI_FAST_FLASH_BOOT)\r\n",
  soft: "PYB: soft reboot\r\n",
  crash: "ets Jun  8 2016 00:22:57\r\n\r\nrst:0x10 (RTCWDT_RTC_RESET),boot:0x13 (SPI_FAST_FLASH_BOOT)\r\n",
};
const FLASH_ROOT = "/flash";
const SHIM_ROOT = "/board";
const CR = 13, LF = 10, CTRL_A = 1, CTRL_B = 2, CTRL_C = 3, CTRL_D = 4, CTRL_E = 5, BACKSPACE = 8, DELETE = 127;

const here = path.dirname(fileURLToPath(import.meta.url));
// The board's own modules are the ones the program's virtual board ships.
const SHIM_SOURCE = path.join(here, "..", "..", "pages", "virtualboard", "py");
const ctrl = new Int32Array(workerData.control, 0, RING_OFFSET / 4);
const ring = new Uint8Array(workerData.control, RING_OFFSET, RING_SIZE);

// ---- loading the VM with memory the serial side can reach ----

// The VM only notices Ctrl-C through a flag in its own memory, which it checks on every
// jump, so a tight loop never calls out to JavaScript. Turning the module's memory into
// shared memory lets the serial thread set that flag while this thread is busy in the VM.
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

let memory = null;
const instantiate = WebAssembly.instantiate;
WebAssembly.instantiate = async (bytes, imports) => {
  const result = await instantiate(shareMemory(bytes), imports);
  memory = result.instance.exports.memory;
  return result;
};

const { loadMicroPython } = await import("@micropython/micropython-webassembly-pyscript");

// ---- output: LF becomes CR LF like the ESP32 console, flushed in chunks with backpressure ----
let outBytes = [];
let lastByte = 0;
let muted = false;
let captured = null;
// Bytes of the VM's own output to leave out: the raw REPL's "OK", which raw-paste never says.
let dropped = 0;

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
  if (byte === LF && lastByte !== CR) outBytes.push(CR);
  outBytes.push(byte);
  lastByte = byte;
  if (byte === LF || outBytes.length >= 256) flush();
}

function emitText(text) {
  for (const byte of Buffer.from(text, "utf8")) emit(byte);
}

function flush() {
  if (!outBytes.length) return;
  const data = Uint8Array.from(outBytes);
  outBytes = [];
  Atomics.add(ctrl, Ctrl.OUT_PENDING, data.length);
  parentPort.postMessage({ type: "out", data }, [data.buffer]);
  for (;;) {
    const pending = Atomics.load(ctrl, Ctrl.OUT_PENDING);
    if (pending <= OUT_LIMIT) break;
    Atomics.wait(ctrl, Ctrl.OUT_PENDING, pending, 100);
  }
}

// What the VM prints leaves at once, as a board's UART sends it: a line without its end (a
// question, a progress dot) is on the wire while the program goes on. A prompt waits for the
// end of its command, after which the flash is synced: the host may look at the flash as soon
// as the prompt arrives.
// The VM prints character by character, so a prompt is held while its end may still come.
const PROMPT = [0x3e, 0x3e, 0x3e, 0x20];
function mayBePrompt() {
  for (let length = Math.min(PROMPT.length, outBytes.length); length > 0; length--) {
    let same = true;
    for (let i = 0; i < length && same; i++) same = outBytes[outBytes.length - length + i] === PROMPT[i];
    if (same) return true;
  }
  return false;
}
function printed(bytes) {
  for (const b of bytes) emit(b);
  if (!mayBePrompt()) flush();
}
const mp = await loadMicroPython({ stdout: printed, linebuffer: false });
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
  const byte = ring[read % RING_SIZE];
  Atomics.store(ctrl, Ctrl.IN_READ, read + 1);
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

// ---- flash ----
const flash = new TFlashMirror(module.FS, FLASH_ROOT, workerData.flash);
let lastFlashSync = 0;

function syncFlashOut() {
  flash.syncOut();
  lastFlashSync = performance.now();
}

// A running program that waits is a good moment to show the host what it wrote so far.
function syncWhileWaiting() {
  if (performance.now() - lastFlashSync > 100) syncFlashOut();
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

// One line typed by the host, echoed like the board's line editor, which keeps printable ASCII
// (32..126) only and drops every other byte unechoed; null when interrupted, after which the
// pending KeyboardInterrupt is raised by the Python side's next jump.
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

// One byte of the UART as it arrives, unechoed, for sys.stdin.buffer; -1 when interrupted.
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
  syncFlashOut();
  parentPort.postMessage({ type: "reset", reason });
  // The serial side ends this thread; nothing of the old VM may run in the meantime.
  const never = new Int32Array(new SharedArrayBuffer(4));
  for (;;) Atomics.wait(never, 0, 0);
}

mp.registerJsModule("_board", {
  sleep_ms: sleepMs,
  read_line: readLine,
  read_byte: readByte,
  write: (text) => emitText(String(text)),
  reset: () => requestReset("machine"),
  kbd_intr: (chr) => Atomics.store(ctrl, Ctrl.INTR_CHAR, chr | 0),
  erase_flash: () => flash.erase(),
  // No picture is attached: an output pin shows nowhere, and an input pin reads its pull.
  pin_out: () => {},
  pin_in: () => -1,
});

// ---- start-up ----
module.FS.mkdir(SHIM_ROOT);
for (const name of fs.readdirSync(SHIM_SOURCE)) {
  module.FS.writeFile(`${SHIM_ROOT}/${name}`, fs.readFileSync(path.join(SHIM_SOURCE, name)));
}
module.FS.mkdir(FLASH_ROOT);
flash.syncIn();
module.FS.chdir(FLASH_ROOT);
mp.runPython(`import sys\nsys.path.append('${SHIM_ROOT}')\nimport _boot\n_boot.install(${JSON.stringify(FIRMWARE.absent)}, ${JSON.stringify(FIRMWARE.modules)})`);

parentPort.postMessage({ type: "memory", memory, interruptWords: interrupt.words });

emitText(RESET_TEXT[workerData.reason] || RESET_TEXT.power);
flush();
// boot.py and main.py run in the REPL's namespace, as on the board, so boot.py's functions
// can be called from the prompt. Ctrl-C stops them and the board goes on to the prompt.
beginRun();
mp.runPython("_boot.run_file('boot.py', globals())\n_boot.run_file('main.py', globals())");
flush();
endRun();
syncFlashOut();

muted = true;
mp.replInit();
muted = false;
emitText(BANNER + ">>> ");
flush();

// ---- the REPL ----
// In the raw REPL a carriage return is only part of the program; Ctrl-D alone runs it.
function feed(byte, runsCode = byte === CR || byte === CTRL_D) {
  if (runsCode) flash.syncIn();
  beginRun();
  const result = mp.replProcessChar(byte);
  const untaken = endRun();
  // The host may look at the flash as soon as the prompt arrives.
  if (runsCode) syncFlashOut();
  flush();
  if (result !== 0) requestReset("soft");
  // A Ctrl-C that came while the REPL was only editing the line belongs to the line editor.
  if (untaken) feed(CTRL_C);
}

// Ctrl-B on an empty line makes the prompt print its banner again: the ESP32's, not the VM's.
function feedCtrlB() {
  captured = [];
  feed(CTRL_B);
  const text = Buffer.from(captured).toString("utf8");
  captured = null;
  emitText(text.includes("MicroPython v") ? "\r\n" + BANNER + ">>> " : text);
  flush();
}

// ---- the raw REPL ----
// The VM's own raw REPL runs the programs; the board keeps to itself what firmware differs in:
// whether a raw-paste request is answered, and the flow control of raw-paste.
let mode = "friendly"; // or "raw", or "paste"
let rawStart = []; // the first bytes of the raw REPL's line, enough to tell a raw-paste request
let paste = null;

// Ctrl-A on an empty line enters the raw REPL, which the VM's answer shows.
function feedCtrlA() {
  captured = [];
  feed(CTRL_A);
  const text = Buffer.from(captured).toString("utf8");
  captured = null;
  if (text.includes("raw REPL; CTRL-B to exit")) {
    mode = "raw";
    rawStart = [];
  }
  emitText(text);
  flush();
}

function rawByte(byte) {
  if (byte === CTRL_A) {
    const pasteAsked = FIRMWARE.rawPaste && rawStart.length === 2 && rawStart[0] === CTRL_E && rawStart[1] === 0x41;
    // The VM's line is cleared first, so that it never acts on the request itself: firmware
    // without raw-paste just starts the raw REPL again.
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
  flush();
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
      flush();
      return;
    }
    for (const b of data) feed(b, false);
    dropped = 2;
    feed(CTRL_D);
  } else if (byte === CTRL_C) {
    mode = "raw";
    paste = null;
    emitText("\x04\x04KeyboardInterrupt: \r\n\x04>");
    flush();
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
// ASCII is dropped unechoed (the VM's own line editor does the same with what it is fed).
for (;;) {
  const byte = waitByte(Atomics.load(ctrl, Ctrl.INTERRUPTS), 1000);
  if (byte < 0) continue;
  if (mode === "paste") pasteByte(byte);
  else if (mode === "raw") rawByte(byte);
  else if (byte === LF || byte >= 0x80) continue;
  else if (byte === CTRL_B) feedCtrlB();
  else if (byte === CTRL_A) feedCtrlA();
  else feed(byte);
}
