# The board's sys module: the VM's own, with the ESP32's sys.stdin, whose buffer reads the
# UART's bytes as they arrive (unechoed, every 8-bit value), as the firmware's does.
import _board
import sys as _vm_sys

for _name in dir(_vm_sys):
    if not _name.startswith("__"):
        globals()[_name] = getattr(_vm_sys, _name)
del _name


class _StdinBuffer:
    def read(self, count=1):
        data = bytearray()
        while len(data) < max(1, count):
            # None of the UART came before an interrupt, which the next jump raises.
            byte = _board.read_byte()
            if byte >= 0:
                data.append(byte)
        return bytes(data)


class _Stdin:
    buffer = _StdinBuffer()

    def read(self, count=1):
        return str(self.buffer.read(count), "utf-8")


stdin = _Stdin()
