# The board's time module: the VM's clock functions with sleeps that wait instead of spin
# and that Ctrl-C cuts short. The sleep answers True when cut short; looping back on that
# raises the pending KeyboardInterrupt inside the sleep, as on the board.
import _board
from time import *


def sleep(seconds):
    while _board.sleep_ms(seconds * 1000):
        pass


def sleep_ms(ms):
    while _board.sleep_ms(ms):
        pass


def sleep_us(us):
    while _board.sleep_ms(us / 1000):
        pass
