// The serial side of the virtual board: bytes from the program go into the VM's input ring
// (Ctrl-C while the VM runs becomes an interrupt, as the board's UART handler makes it), the
// VM's output, its files and its pins go to the program. Bytes cross the channel as text whose
// characters are the byte values (0..255).
import { TSerialSide } from "./shared.js";

const OUTPUT_POLL_MS = 5;
const SHIMS = ["_boot.py", "_board_os.py", "_board_sys.py", "_board_time.py", "_board_micropython.py", "flashbdev.py", "machine.py", "_board_uzlib.py"];

const serial = new TSerialSide();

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
let files = {};
let shims = {};

// ---- program to board ----
let inQueue = new Uint8Array(0);
let inTimer = null;

function pumpInput() {
  inTimer = null;
  inQueue = inQueue.subarray(serial.input(inQueue));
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
function drain() {
  if (!board) return;
  const bytes = serial.output();
  if (bytes.length) board.output(toText(bytes));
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
  serial.starting(reason);
  const current = new Worker("worker.js", { type: "module" });
  worker = current;
  const flash = {};
  for (const [name, text] of Object.entries(files)) flash[name.endsWith("/") ? name.slice(0, -1) : name] = name.endsWith("/") ? "dir" : toBytes(text);
  current.postMessage({ control: serial.control, reason, files: flash, shims, flashSize: { bytes: board.flashBytes, block: board.flashBlock } });
  current.onmessage = (event) => {
    if (current !== worker) return;
    const message = event.data;
    if (message.type === "out") drain();
    else if (message.type === "memory") serial.vmLoaded(message);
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
  board.taken.connect((count) => serial.taken(count));
  board.pinLevel.connect((pin, level) => serial.setPin(pin, level));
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
