// Simulated ESP32 MicroPython board: the serial wire is this process's stdin/stdout, the
// MicroPython VM runs in a worker thread (vm.mjs) so that it can block in input() and
// sleep() and so that Ctrl-C can reach it while it runs a loop. SIGUSR1 presses its EN button.
//
//   node board.mjs --flash <folder> [--pace <baud>] [--firmware v1.9.4|v1.22.2]
//
// The firmware sets the banner and whether the raw REPL offers raw-paste (v1.22.2 does, the
// ESP32's v1.9.4, the default, does not).
//
// Only what the board would print goes to stdout; diagnostics go to stderr.
import { Worker } from "node:worker_threads";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { TSerialSide } from "../../pages/virtualboard/shared.js";

function parseArguments(argv) {
  const options = { flash: "", pace: 0, firmware: "v1.9.4" };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === "--flash" && i + 1 < argv.length) options.flash = argv[++i];
    else if (argv[i] === "--pace" && i + 1 < argv.length) options.pace = Number(argv[++i]);
    else if (argv[i] === "--firmware" && i + 1 < argv.length) options.firmware = argv[++i];
    else throw new Error(`unknown argument: ${argv[i]}`);
  }
  if (!options.flash) throw new Error("--flash <folder> is required");
  if (!["v1.9.4", "v1.22.2"].includes(options.firmware)) throw new Error("--firmware is v1.9.4 or v1.22.2");
  if (!Number.isFinite(options.pace) || options.pace < 0) throw new Error("--pace needs a baud rate");
  return options;
}

const options = parseArguments(process.argv.slice(2));
fs.mkdirSync(options.flash, { recursive: true });

const serial = new TSerialSide();

// A UART sends start bit, eight data bits and stop bit: ten bit times per byte.
const bytesPerMs = options.pace > 0 ? options.pace / 10 / 1000 : Infinity;

// Leaky bucket that lets bytes through at the line rate; unpaced it lets everything through.
class TLineRate {
  constructor() { this.start = performance.now(); this.passed = 0; }
  allowance() {
    if (bytesPerMs === Infinity) return Infinity;
    const now = performance.now();
    const due = Math.floor((now - this.start) * bytesPerMs);
    if (due - this.passed > 64) {
      // After an idle spell the line does not owe a burst: restart the clock.
      this.start = now - 64 / bytesPerMs;
      this.passed = 0;
      return 64;
    }
    return due - this.passed;
  }
  take(count) { this.passed += count; }
  msUntilNext() { return bytesPerMs === Infinity ? 0 : Math.max(1, Math.ceil(1 / bytesPerMs)); }
}

let worker = null;

// ---- board to host ----
const outQueue = [];
const outRate = new TLineRate();
let outTimer = null;

let awaitingDrain = false;

// Bytes count as sent once the pipe to socat has taken them; a full pipe holds back the VM.
function drainOutput() {
  outTimer = null;
  while (outQueue.length && !awaitingDrain) {
    const allowance = outRate.allowance();
    if (allowance <= 0) break;
    const chunk = outQueue[0];
    const count = Math.min(allowance, chunk.length);
    outRate.take(count);
    if (count === chunk.length) outQueue.shift(); else outQueue[0] = chunk.subarray(count);
    const written = process.stdout.write(chunk.subarray(0, count), () => serial.taken(count));
    if (!written) {
      awaitingDrain = true;
      process.stdout.once("drain", () => { awaitingDrain = false; drainOutput(); });
    }
  }
  if (outQueue.length && !awaitingDrain && !outTimer) outTimer = setTimeout(drainOutput, outRate.msUntilNext());
}

function queueOutput(bytes) {
  outQueue.push(bytes);
  if (!outTimer) drainOutput();
}

// What the VM may send goes on the wire when it says so and, as a UART sends it, while it works.
const OUTPUT_POLL_MS = 5;
function takeOutput() {
  const bytes = serial.output();
  if (bytes.length) queueOutput(bytes);
}
setInterval(takeOutput, OUTPUT_POLL_MS);

// ---- host to board ----
let inQueue = new Uint8Array(0);
const inRate = new TLineRate();
let inTimer = null;

function pumpInput() {
  inTimer = null;
  while (inQueue.length) {
    const allowance = inRate.allowance();
    if (allowance <= 0) break;
    const taken = serial.input(inQueue.subarray(0, Math.min(allowance, inQueue.length)));
    inRate.take(taken);
    inQueue = inQueue.subarray(taken);
    if (taken === 0) break;
  }
  if (inQueue.length) inTimer = setTimeout(pumpInput, inRate.msUntilNext());
}

process.stdin.on("data", (data) => {
  const joined = new Uint8Array(inQueue.length + data.length);
  joined.set(inQueue);
  joined.set(data, inQueue.length);
  inQueue = joined;
  if (!inTimer) pumpInput();
});
process.stdin.on("end", () => shutDown(0));
process.stdout.on("error", () => shutDown(0));

// ---- the VM worker ----
function startWorker(reason) {
  serial.starting(reason);
  worker = new Worker(path.join(path.dirname(fileURLToPath(import.meta.url)), "vm.mjs"), {
    workerData: { control: serial.control, flash: path.resolve(options.flash), reason, firmware: options.firmware },
    stdout: true,
  });
  const current = worker;
  worker.stdout.on("data", (data) => process.stderr.write(data));
  worker.on("message", (message) => {
    if (current !== worker) return;
    if (message.type === "out") takeOutput();
    else if (message.type === "memory") serial.vmLoaded(message);
    else if (message.type === "reset") restartWorker(message.reason);
  });
  worker.on("error", (error) => {
    process.stderr.write(`board: VM failed: ${error.stack || error}\n`);
    if (current === worker) restartWorker("crash");
  });
}

function restartWorker(reason) {
  const old = worker;
  worker = null;
  old.terminate().finally(() => startWorker(reason));
}

function shutDown(code) {
  if (worker) worker.terminate();
  process.exit(code);
}

// SIGUSR1 is a press of the board's EN button: the chip starts again as at power-on, which a
// test does where a real bridge would pull the reset line.
process.on("SIGUSR1", () => { if (worker) restartWorker("power"); });

startWorker("power");
