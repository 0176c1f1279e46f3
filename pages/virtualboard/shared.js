// Layout of the shared control block between the page (the serial side) and the VM worker.

// Int32 slots at the start of the block.
export const Ctrl = {
  STATE: 0, // one of State
  INTERRUPTS: 1, // bumped on every Ctrl-C delivered as an interrupt; waits in the VM wake on it
  IN_WRITE: 2, // bytes ever put into the input ring
  IN_READ: 3, // bytes ever taken out of it
  OUT_WRITE: 4, // bytes ever put into the output ring by the VM
  OUT_READ: 5, // bytes of it the program has taken; the VM waits while the ring is full
  INTR_CHAR: 6, // the byte that interrupts a running program (3), or -1 after kbd_intr(-1)
};

export const State = {
  IDLE: 0, // waiting at the prompt for the next character
  RUNNING: 1, // inside the VM: Ctrl-C becomes a KeyboardInterrupt
  INJECTING: 2, // the serial side is writing an interrupt into the VM's memory
};

// Levels that the simulation's picture puts on the pins (a pressed button), one Int32 per pin;
// NO_LEVEL where nothing outside drives the pin.
export const PIN_COUNT = 40;
export const NO_LEVEL = -1;
export const PINS_OFFSET = 64;
export const RING_OFFSET = PINS_OFFSET + PIN_COUNT * 4;
export const RING_SIZE = 64 * 1024;
// What the VM prints waits here for the program, like a UART's buffer; the page sends it on
// as it comes, so that a line printed before a long computation is seen at once.
export const OUT_OFFSET = RING_OFFSET + RING_SIZE;
export const OUT_SIZE = 64 * 1024;
export const CONTROL_BYTES = OUT_OFFSET + OUT_SIZE;
