// The serial side of the virtual board: bytes from the program go into the VM's input ring
// (Ctrl-C while the VM runs becomes an interrupt, as the board's UART handler makes it), the
// VM's output, its files and its pins go to the program. Bytes cross the channel as text whose
// characters are the byte values (0..255).
import { Ctrl, State, PINS_OFFSET, PIN_COUNT, NO_LEVEL, RING_OFFSET, RING_SIZE, OUT_OFFSET, OUT_SIZE, CONTROL_BYTES } from "./shared.js";

const BUTTON_PIN = 0;
const OUTPUT_POLL_MS = 5;
const SHIMS = ["_boot.py", "_board_os.py", "_board_sys.py", "_board_time.py", "_board_micropython.py", "flashbdev.py", "machine.py", "_board_uzlib.py"];

const control = new SharedArrayBuffer(CONTROL_BYTES);
const ctrl = new Int32Array(control, 0, PINS_OFFSET / 4);
const pinLevels = new Int32Array(control, PINS_OFFSET, PIN_COUNT);
const ring = new Uint8Array(control, RING_OFFSET, RING_SIZE);
const outRing = new Uint8Array(control, OUT_OFFSET, OUT_SIZE);
pinLevels.fill(NO_LEVEL);
// The ESP32 board holds the BOOT button's pin high until the button is pressed.
pinLevels[BUTTON_PIN] = 1;

function toText(bytes) {
  let text = "";
  for (let at = 0; at < bytes.length; at += 8192) text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
  return text;
}

function toBytes(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) & 0xff;
  return bytes;
}

let board = null;
let worker = null;
let interruptWords = null; // [index, value] pairs that raise KeyboardInterrupt in the VM
let vmMemory = null;
let files = {};
let shims = {};

// ---- program to board ----
let inQueue = new Uint8Array(0);
let inTimer = null;

function tryInterrupt() {
  if (!interruptWords) return false;
  if (Atomics.compareExchange(ctrl, Ctrl.STATE, State.RUNNING, State.INJECTING) !== State.RUNNING) return false;
  const heap = new Int32Array(vmMemory.buffer);
  for (const [index, value] of interruptWords) Atomics.store(heap, index, value);
  Atomics.add(ctrl, Ctrl.INTERRUPTS, 1);
  Atomics.store(ctrl, Ctrl.STATE, State.RUNNING);
  Atomics.notify(ctrl, Ctrl.INTERRUPTS);
  Atomics.notify(ctrl, Ctrl.IN_WRITE);
  return true;
}

// A full ring holds the rest back until the VM has read some, as a board's UART buffer would
// if the host never overran it.
function pumpInput() {
  inTimer = null;
  let at = 0;
  for (; at < inQueue.length; at++) {
    const byte = inQueue[at];
    if (byte === Atomics.load(ctrl, Ctrl.INTR_CHAR) && tryInterrupt()) continue;
    const written = Atomics.load(ctrl, Ctrl.IN_WRITE);
    if (((written - Atomics.load(ctrl, Ctrl.IN_READ)) | 0) >= RING_SIZE) break;
    ring[written & (RING_SIZE - 1)] = byte;
    Atomics.store(ctrl, Ctrl.IN_WRITE, (written + 1) | 0);
  }
  Atomics.notify(ctrl, Ctrl.IN_WRITE);
  inQueue = inQueue.subarray(at);
  if (inQueue.length) inTimer = setTimeout(pumpInput, 5);
}

function received(text) {
  const bytes = toBytes(text);
  const joined = new Uint8Array(inQueue.length + bytes.length);
  joined.set(inQueue);
  joined.set(bytes, inQueue.length);
  inQueue = joined;
  if (!inTimer) pumpInput();
}

// ---- board to program ----
// The counters wrap around as 32-bit numbers, like the VM's.
let sent = 0;

function drain() {
  const write = Atomics.load(ctrl, Ctrl.OUT_WRITE);
  const count = (write - sent) | 0;
  if (count <= 0 || !board) return;
  const from = sent & (OUT_SIZE - 1);
  const first = Math.min(count, OUT_SIZE - from);
  const bytes = new Uint8Array(count);
  bytes.set(outRing.subarray(from, from + first));
  bytes.set(outRing.subarray(0, count - first), first);
  sent = write;
  board.output(toText(bytes));
}

// ---- the VM worker ----
function keepFiles(changes) {
  for (const { name, data } of changes) {
    if (data === null) {
      for (const known of Object.keys(files)) if (known === name || known.startsWith(name + "/")) delete files[known];
      board.fileGone(name);
    } else if (data === "dir") {
      files[name + "/"] = "";
      board.folderMade(name);
    } else {
      const text = toText(data);
      files[name] = text;
      board.fileWritten(name, text);
    }
  }
}

function startWorker(reason) {
  interruptWords = null;
  vmMemory = null;
  Atomics.store(ctrl, Ctrl.STATE, State.RUNNING);
  Atomics.store(ctrl, Ctrl.INTR_CHAR, 3);
  // A chip that starts again finds its UART empty; only a soft reboot keeps what waited.
  if (reason !== "soft") Atomics.store(ctrl, Ctrl.IN_READ, Atomics.load(ctrl, Ctrl.IN_WRITE));
  const current = new Worker("worker.js", { type: "module" });
  worker = current;
  const flash = {};
  for (const [name, text] of Object.entries(files)) flash[name.endsWith("/") ? name.slice(0, -1) : name] = name.endsWith("/") ? "dir" : toBytes(text);
  current.postMessage({ control, reason, files: flash, shims, flashSize: { bytes: board.flashBytes, block: board.flashBlock } });
  current.onmessage = (event) => {
    if (current !== worker) return;
    const message = event.data;
    if (message.type === "out") drain();
    else if (message.type === "memory") { vmMemory = message.memory; interruptWords = message.interruptWords; }
    else if (message.type === "files") keepFiles(message.changes);
    else if (message.type === "pin") board.pinChanged(message.pin, message.level);
    else if (message.type === "reset") restartWorker(message.reason);
  };
  current.onerror = (event) => {
    if (current !== worker) return;
    board.failed(String(event.message || "the MicroPython VM stopped"));
    restartWorker("crash");
  };
}

function restartWorker(reason) {
  drain();
  worker.terminate();
  worker = null;
  startWorker(reason);
}

async function loadShims() {
  for (const name of SHIMS) {
    const response = await fetch("py/" + name);
    if (!response.ok) throw new Error("missing " + name);
    shims[name] = await response.text();
  }
}

new QWebChannel(qt.webChannelTransport, async (channel) => {
  board = channel.objects.board;
  board.input.connect(received);
  board.taken.connect((count) => {
    Atomics.store(ctrl, Ctrl.OUT_READ, (Atomics.load(ctrl, Ctrl.OUT_READ) + count) | 0);
    Atomics.notify(ctrl, Ctrl.OUT_READ);
  });
  board.pinLevel.connect((pin, level) => {
    if (pin >= 0 && pin < PIN_COUNT) Atomics.store(pinLevels, pin, level);
  });
  board.reset.connect((withoutMain) => restartWorker(withoutMain ? "safe" : "power"));
  try {
    if (!self.crossOriginIsolated) throw new Error("the page is not cross-origin isolated");
    await loadShims();
    files = await new Promise((resolve) => board.files(resolve));
    startWorker("power");
    // A line printed before a long computation leaves without waiting for the VM.
    setInterval(drain, OUTPUT_POLL_MS);
  } catch (error) {
    board.failed(String(error));
  }
});
