// Layout of the shared control block between the serial side (board.mjs) and the VM worker.

// Int32 slots at the start of the block.
export const Ctrl = {
  STATE: 0, // one of State
  INTERRUPTS: 1, // bumped on every Ctrl-C delivered as an interrupt; waits in the VM wake on it
  IN_WRITE: 2, // bytes ever put into the input ring
  IN_READ: 3, // bytes ever taken out of it
  OUT_PENDING: 4, // bytes the VM printed that have not reached the wire yet
  INTR_CHAR: 5, // the byte that interrupts a running program (3), or -1 after kbd_intr(-1)
};

export const State = {
  IDLE: 0, // waiting at the prompt for the next character
  RUNNING: 1, // inside the VM: Ctrl-C becomes a KeyboardInterrupt
  INJECTING: 2, // the serial side is writing an interrupt into the VM's memory
};

export const RING_OFFSET = 64;
export const RING_SIZE = 64 * 1024;
export const CONTROL_BYTES = RING_OFFSET + RING_SIZE;

// The VM waits once this much of its output is still on its way, like a full UART buffer.
export const OUT_LIMIT = 4096;
