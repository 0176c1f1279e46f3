# The firmware's micropython module. Its kbd_intr also tells the serial side which byte
# interrupts a program, as the board's UART handler is told: after kbd_intr(-1) Ctrl-C is only
# a byte in the input until the program ends.
from micropython import *
import micropython as _vm
import _board


def kbd_intr(chr):
    _vm.kbd_intr(chr)
    _board.kbd_intr(chr)
