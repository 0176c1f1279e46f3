// The block that a board's serial side and its VM worker share, and what the serial side does
// with it: the virtual board's page and the simulated board of the tests both use it.

// Int32 slots at the start of the block.
export const Ctrl = {
  STATE: 0, // one of State
  INTERRUPTS: 1, // bumped on every Ctrl-C delivered as an interrupt; waits in the VM wake on it
  IN_WRITE: 2, // bytes ever put into the input ring
  IN_READ: 3, // bytes ever taken out of it
  OUT_WRITE: 4, // bytes ever put into the output ring by the VM
  OUT_READ: 5, // bytes of it the serial side has taken; the VM waits while too many wait
  INTR_CHAR: 6, // the byte that interrupts a running program (3), or -1 after kbd_intr(-1)
  OUT_SHOWN: 7, // bytes of the output the serial side may send: a prompt waits for its command's end
};

export const State = {
  IDLE: 0, // waiting at the prompt for the next character
  RUNNING: 1, // inside the VM: Ctrl-C becomes a KeyboardInterrupt
  INJECTING: 2, // the serial side is writing an interrupt into the VM's memory
};

// Levels that something outside puts on the pins (a pressed button), one Int32 per pin;
// NO_LEVEL where nothing outside drives the pin.
export const PIN_COUNT = 40;
export const NO_LEVEL = -1;
// The ESP32's BOOT button, whose pin the board holds high until the button is pressed.
export const BOOT_BUTTON = 0;
export const PINS_OFFSET = 64;
export const RING_OFFSET = PINS_OFFSET + PIN_COUNT * 4;
export const RING_SIZE = 64 * 1024;
// What the VM prints waits here for the serial side, like a UART's buffer.
export const OUT_OFFSET = RING_OFFSET + RING_SIZE;
export const OUT_SIZE = 64 * 1024;
export const CONTROL_BYTES = OUT_OFFSET + OUT_SIZE;

// ---- the serial side ----

// A board's serial side: the shared block, the input that waits for room in the ring, and the
// VM's interrupt flags once its worker has told them.
export class TSerialSide {
  constructor() {
    this.control = new SharedArrayBuffer(CONTROL_BYTES);
    this.ctrl = new Int32Array(this.control, 0, PINS_OFFSET / 4);
    this.pinLevels = new Int32Array(this.control, PINS_OFFSET, PIN_COUNT);
    this.ring = new Uint8Array(this.control, RING_OFFSET, RING_SIZE);
    this.outRing = new Uint8Array(this.control, OUT_OFFSET, OUT_SIZE);
    this.pinLevels.fill(NO_LEVEL);
    this.pinLevels[BOOT_BUTTON] = 1;
    this.interruptWords = null; // [index, value] pairs that raise KeyboardInterrupt in the VM
    this.vmMemory = null;
    this.sent = 0; // output taken so far; the counters wrap around as 32-bit numbers, like the VM's
  }

  // A worker starts: Ctrl-C is the interrupt again, and a chip that starts again finds its UART
  // empty; only a soft reboot keeps what waited.
  starting(reason) {
    this.interruptWords = null;
    this.vmMemory = null;
    Atomics.store(this.ctrl, Ctrl.STATE, State.RUNNING);
    Atomics.store(this.ctrl, Ctrl.INTR_CHAR, 3);
    if (reason !== "soft") Atomics.store(this.ctrl, Ctrl.IN_READ, Atomics.load(this.ctrl, Ctrl.IN_WRITE));
  }

  // The worker's "memory" message: where its interrupt flags are.
  vmLoaded(message) {
    this.vmMemory = message.memory;
    this.interruptWords = message.interruptWords;
  }

  // The interrupt byte while the VM runs becomes a KeyboardInterrupt, as the board's UART
  // handler makes it, instead of going into the ring.
  tryInterrupt() {
    if (!this.interruptWords) return false;
    if (Atomics.compareExchange(this.ctrl, Ctrl.STATE, State.RUNNING, State.INJECTING) !== State.RUNNING) return false;
    const heap = new Int32Array(this.vmMemory.buffer);
    for (const [index, value] of this.interruptWords) Atomics.store(heap, index, value);
    Atomics.add(this.ctrl, Ctrl.INTERRUPTS, 1);
    Atomics.store(this.ctrl, Ctrl.STATE, State.RUNNING);
    Atomics.notify(this.ctrl, Ctrl.INTERRUPTS);
    Atomics.notify(this.ctrl, Ctrl.IN_WRITE);
    return true;
  }

  // Puts what it can of bytes into the input ring; a full ring holds the rest back until the
  // VM has read some, as a board's UART buffer would if the host never overran it. Answers how
  // many bytes were taken.
  input(bytes) {
    let at = 0;
    for (; at < bytes.length; at++) {
      const byte = bytes[at];
      if (byte === Atomics.load(this.ctrl, Ctrl.INTR_CHAR) && this.tryInterrupt()) continue;
      const written = Atomics.load(this.ctrl, Ctrl.IN_WRITE);
      if (((written - Atomics.load(this.ctrl, Ctrl.IN_READ)) | 0) >= RING_SIZE) break;
      this.ring[written & (RING_SIZE - 1)] = byte;
      Atomics.store(this.ctrl, Ctrl.IN_WRITE, (written + 1) | 0);
    }
    Atomics.notify(this.ctrl, Ctrl.IN_WRITE);
    return at;
  }

  // What the VM printed since the last call; the VM may print as much again once taken()
  // says it has left.
  output() {
    const write = Atomics.load(this.ctrl, Ctrl.OUT_SHOWN);
    const count = (write - this.sent) | 0;
    if (count <= 0) return new Uint8Array(0);
    const from = this.sent & (OUT_SIZE - 1);
    const first = Math.min(count, OUT_SIZE - from);
    const bytes = new Uint8Array(count);
    bytes.set(this.outRing.subarray(from, from + first));
    bytes.set(this.outRing.subarray(0, count - first), first);
    this.sent = write;
    return bytes;
  }

  taken(count) {
    Atomics.store(this.ctrl, Ctrl.OUT_READ, (Atomics.load(this.ctrl, Ctrl.OUT_READ) + count) | 0);
    Atomics.notify(this.ctrl, Ctrl.OUT_READ);
  }

  // A level put on a pin from outside, or NO_LEVEL.
  setPin(pin, level) {
    if (pin >= 0 && pin < PIN_COUNT) Atomics.store(this.pinLevels, pin, level);
  }
}
