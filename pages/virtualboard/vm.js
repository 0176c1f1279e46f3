// The board's processor: one MicroPython VM fed character by character from the shared input
// ring, behaving at its prompt, in its raw REPL and in raw-paste as the ESP32 firmware it plays.
// The virtual board of the program and the simulated board of the tests both run it, each
// from a worker of its own that passes in what differs: how the VM is loaded, where the flash
// is kept, and the way to its serial side.
import { Ctrl, State, PINS_OFFSET, PIN_COUNT, RING_OFFSET, RING_SIZE, OUT_OFFSET, OUT_SIZE, BOOT_BUTTON } from "./shared.js";
import { TFlash } from "./flash.js";

// The firmware a board plays: what its banner says, whether its raw REPL offers raw-paste
// (MicroPython 1.14 and later) with the window it announces, and which of the VM's modules it
// lacks or has under another name: v1.9.4 inflates with `uzlib`, newer firmware with
// `deflate`, and neither carries the `zlib` of the VM's build nor the browser's `js` and `jsffi`.
// The virtual board is the ESP32's v1.9.4 that also offers raw-paste, for quick saves.
export const FIRMWARES = {
  "v1.9.4": {
    name: "MicroPython v1.9.4-8-ga9a3caad0 on 2018-05-11; ESP32 module with ESP32",
    pasteWindow: 0,
    absent: ["deflate", "zlib", "js", "jsffi"],
    modules: { uzlib: "_board_uzlib" },
  },
  "v1.22.2": {
    name: "MicroPython v1.22.2 on 2024-02-22; Generic ESP32 module with ESP32",
    pasteWindow: 128,
    absent: ["zlib", "js", "jsffi"],
    modules: {},
  },
  virtual: {
    name: "MicroPython v1.9.4-8-ga9a3caad0 on 2018-05-11; ESP32 module with ESP32 (virtual board)",
    pasteWindow: 256,
    absent: ["deflate", "zlib", "js", "jsffi"],
    modules: { uzlib: "_board_uzlib" },
  },
};

const RESET_TEXT = {
  power: "ets Jun  8 2016 00:22:57\r\n\r\nrst:0x1 (POWERON_RESET),boot:0x13 (SPI_FAST_FLASH_BOOT)\r\n",
  machine: "ets Jun  8 2016 00:22:57\r\n\r\nrst:0xc (SW_CPU_RESET),boot:0x13 (SPI_FAST_FLASH_BOOT)\r\n",
  soft: "PYB: soft reboot\r\n",
  crash: "ets Jun  8 2016 00:22:57\r\n\r\nrst:0x10 (RTCWDT_RTC_RESET),boot:0x13 (SPI_FAST_FLASH_BOOT)\r\n",
};
// More than an ESP32 has for Python, yet little enough to keep the program light.
const HEAP_SIZE = 2 * 1024 * 1024;
const FLASH_ROOT = "/flash";
const SHIM_ROOT = "/board";
// A program that waits is a good moment to keep what it wrote so far, as often as this.
const FLASH_SYNC_MS = 100;
const CR = 13, LF = 10, CTRL_A = 1, CTRL_B = 2, CTRL_C = 3, CTRL_D = 4, CTRL_E = 5, BACKSPACE = 8, DELETE = 127;

// ---- loading the VM with memory the serial side can reach ----

// The VM only notices Ctrl-C through a flag in its own memory, which it checks on every jump,
// so a tight loop never calls out to JavaScript. Turning the module's memory into shared
// memory lets the serial side set that flag while this thread is busy in the VM.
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

// Loads the VM with shared memory; answers the VM and its memory.
async function loadVm(host, stdout) {
  // TextDecoder refuses views of shared memory, which the VM's strings now are: it is given a copy.
  const decode = TextDecoder.prototype.decode;
  TextDecoder.prototype.decode = function (input, options) {
    const unshared = input && input.buffer instanceof SharedArrayBuffer ? input.slice() : input;
    return decode.call(this, unshared, options);
  };
  let memory = null;
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = async (source, imports) => {
    // A fetched response in the browser; the file's bytes elsewhere.
    const bytes = typeof source.arrayBuffer === "function" ? await source.arrayBuffer() : source;
    const result = await instantiate(shareMemory(bytes), imports);
    memory = result.instance.exports.memory;
    return result;
  };
  // The module streams its file when it can; reading it whole lets the memory flag be changed.
  const instantiateStreaming = WebAssembly.instantiateStreaming;
  WebAssembly.instantiateStreaming = async (response, imports) =>
    WebAssembly.instantiate(await (await response).arrayBuffer(), imports);
  const mp = await host.loadMicroPython({ stdout, linebuffer: false, heapsize: HEAP_SIZE, url: host.url });
  WebAssembly.instantiate = instantiate;
  WebAssembly.instantiateStreaming = instantiateStreaming;
  return { mp, memory };
}

// ---- what a program reaches: the board, and nothing of its host ----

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

// Runs the board until its host ends the worker. host: {
//   control: the shared block of shared.js; reason: why it starts (a key of RESET_TEXT, or
//   "safe" to start without main.py); firmware: a key of FIRMWARES;
//   loadMicroPython, url: the VM's loader and where its WebAssembly file is;
//   shims: the board's own Python files by name; store, flashSize: see TFlash;
//   outputLimit: how much the VM may print ahead of what the serial side took;
//   post(message): "out" (output waits in the ring), "memory", "pin", "reset";
//   closeWaysOut(): the host's ways out closed once the VM is loaded, before any program runs }
export async function runBoard(host) {
  const firmware = FIRMWARES[host.firmware];
  const BANNER = firmware.name + "\r\n" + 'Type "help()" for more information.\r\n';
  const ctrl = new Int32Array(host.control, 0, PINS_OFFSET / 4);
  const pinLevels = new Int32Array(host.control, PINS_OFFSET, PIN_COUNT);
  const ring = new Uint8Array(host.control, RING_OFFSET, RING_SIZE);
  const outRing = new Uint8Array(host.control, OUT_OFFSET, OUT_SIZE);
  const post = host.post;

  // ---- output: LF becomes CR LF like the ESP32 console, into the shared output ring ----
  // The counters wrap around as 32-bit numbers; ring positions are taken from their low bits.
  let outWrite = Atomics.load(ctrl, Ctrl.OUT_WRITE);
  Atomics.store(ctrl, Ctrl.OUT_SHOWN, outWrite);
  let lastByte = 0;
  let muted = false;
  let captured = null;
  // Bytes of the VM's own output to leave out: the raw REPL's "OK", which raw-paste never says.
  let dropped = 0;
  // The output the serial side may send (it looks for it on its own, every few milliseconds),
  // and the output it has been told of at a wait.
  let released = outWrite;
  let announced = outWrite;

  function put(byte) {
    while (((outWrite - Atomics.load(ctrl, Ctrl.OUT_READ)) | 0) >= host.outputLimit) {
      release((outWrite - promptHeld()) | 0);
      announce();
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

  // The board is about to wait, or has answered: the serial side sends what is there at once.
  function flush() {
    releaseFrame();
    release(outWrite);
    announce();
  }

  function release(upTo) {
    released = upTo;
    Atomics.store(ctrl, Ctrl.OUT_SHOWN, upTo);
  }

  function announce() {
    if (announced === released) return;
    announced = released;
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
    release((outWrite - promptHeld()) | 0);
  }

  // What the VM prints leaves at once, as a board's UART sends it: a line without its end (a
  // question, a progress dot) is on the wire while the program goes on. A prompt waits for the
  // end of its command, after which the flash is kept: the host may look at the flash as soon
  // as the prompt arrives. The VM prints character by character, so a prompt is held while its
  // end may still come.
  const PROMPT = [0x3e, 0x3e, 0x3e, 0x20];
  // How many of the last bytes printed may be a prompt, or its start.
  function promptHeld() {
    const waiting = (outWrite - released) | 0;
    for (let length = Math.min(PROMPT.length, waiting); length > 0; length--) {
      let same = true;
      for (let i = 0; i < length && same; i++) same = outRing[(outWrite - length + i) & (OUT_SIZE - 1)] === PROMPT[i];
      if (same) return length;
    }
    return 0;
  }

  const { mp, memory } = await loadVm(host, printed);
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

  // ---- flash ----
  const flash = new TFlash(module.FS, FLASH_ROOT, host.store, host.flashSize);
  let lastFlashSync = 0;

  function syncFlash() {
    flash.syncOut();
    lastFlashSync = performance.now();
  }

  function syncWhileWaiting() {
    if (performance.now() - lastFlashSync > FLASH_SYNC_MS) syncFlash();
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

  // One line typed on the serial side, echoed like the board's line editor, which keeps
  // printable ASCII (32..126) only and drops every other byte unechoed; null when interrupted,
  // after which the pending KeyboardInterrupt is raised by the Python side's next jump.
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
    // The serial side ends this thread once it has sent what the VM printed; nothing of the
    // old VM may run in the meantime.
    const never = new Int32Array(new SharedArrayBuffer(4));
    for (;;) Atomics.wait(never, 0, 0);
  }

  // Output pins: the serial side hears of every change of level; every pin starts low.
  const outputLevels = new Map();
  function pinOut(pin, level) {
    const value = level ? 1 : 0;
    if ((outputLevels.get(pin) ?? 0) === value) return;
    outputLevels.set(pin, value);
    flush();
    post({ type: "pin", pin: Number(pin), level: value });
  }

  // Input pins read what the serial side puts on them; -1 where it puts nothing.
  function pinIn(pin) {
    return pin >= 0 && pin < PIN_COUNT ? Atomics.load(pinLevels, pin) : -1;
  }

  mp.registerJsModule("_board", plainModule({
    sleep_ms: sleepMs,
    read_line: readLine,
    read_byte: readByte,
    write: (text) => emitText(String(text)),
    reset: () => requestReset("machine"),
    kbd_intr: (chr) => Atomics.store(ctrl, Ctrl.INTR_CHAR, chr | 0),
    erase_flash: () => flash.erase(),
    pin_out: pinOut,
    pin_in: pinIn,
  }));

  // ---- start-up ----
  module.FS.mkdir(SHIM_ROOT);
  for (const [name, text] of Object.entries(host.shims)) module.FS.writeFile(`${SHIM_ROOT}/${name}`, text);
  flash.load();
  module.FS.chdir(FLASH_ROOT);
  if (host.closeWaysOut) host.closeWaysOut();
  // The VM's js module stands for the global object; a program that gets hold of it anyway
  // finds an empty one.
  globalThis.proxy_js_ref[0] = Object.freeze(Object.create(null));
  // A program finds the firmware's modules, and neither the VM's newer ones nor its host's.
  mp.runPython(`import sys\nsys.path.append('${SHIM_ROOT}')\nimport _boot\n_boot.install(${JSON.stringify(firmware.absent)}, ${JSON.stringify(firmware.modules)})`);

  post({ type: "memory", memory, interruptWords: interrupt.words });

  emitText(RESET_TEXT[host.reason] || RESET_TEXT.power);
  flush();
  // boot.py and main.py run in the REPL's namespace, as on the board, so boot.py's functions
  // can be called from the prompt. Ctrl-C stops them and the board goes on to the prompt; one
  // more Ctrl-C (connecting sends them until the prompt shows) may come while the traceback of
  // the first is printed, and ends only that file's start, as the firmware's would.
  // Powered on with the BOOT button held, or asked to start without it, the board leaves main.py
  // out: a main.py that never ends and turned Ctrl-C off cannot keep the board from its prompt.
  const withoutMain = host.reason === "safe" || Atomics.load(pinLevels, BOOT_BUTTON) === 0;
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
  // In the raw REPL a carriage return is only part of the program; Ctrl-D alone runs it. What
  // the host changed in the flash is there before a command runs, and what the command changed
  // is kept before its prompt goes out.
  function feed(byte, runsCode = byte === CR || byte === CTRL_D) {
    if (runsCode) flash.syncIn();
    beginRun();
    const result = mp.replProcessChar(byte);
    const untaken = endRun();
    if (runsCode) syncFlash();
    if (result !== 0) requestReset("soft");
    // A Ctrl-C that came while the REPL was only editing the line belongs to the line editor.
    if (untaken) feed(CTRL_C);
  }

  // The VM's answer to AByte, which the board sends in words of its own.
  function answerOf(byte) {
    captured = [];
    feed(byte);
    const text = new TextDecoder().decode(Uint8Array.from(captured));
    captured = null;
    return text;
  }

  // Ctrl-B on an empty line makes the prompt print its banner again: the board's, not the VM's.
  function feedCtrlB() {
    const text = answerOf(CTRL_B);
    emitText(text.includes("MicroPython v") ? "\r\n" + BANNER + ">>> " : text);
  }

  // ---- the raw REPL, and raw-paste where the firmware has it ----
  let mode = "friendly"; // or "raw", or "paste"
  let rawStart = []; // the first bytes of the raw REPL's line, enough to tell a raw-paste request
  let paste = null;

  // Ctrl-A on an empty line enters the raw REPL, which the VM's answer shows.
  function feedCtrlA() {
    const text = answerOf(CTRL_A);
    if (text.includes("raw REPL; CTRL-B to exit")) {
      mode = "raw";
      rawStart = [];
    }
    emitText(text);
  }

  function rawByte(byte) {
    if (byte === CTRL_A) {
      const pasteAsked = firmware.pasteWindow > 0 && rawStart.length === 2 && rawStart[0] === CTRL_E && rawStart[1] === 0x41;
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
    const window = firmware.pasteWindow;
    for (const byte of [0x52, 0x01, window & 0xff, window >> 8, 0x01]) emit(byte);
    mode = "paste";
    paste = { data: [], remain: window };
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
        paste.remain = firmware.pasteWindow;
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
}
