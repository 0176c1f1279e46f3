# The ESP32's machine module, enough for lessons. Output pins show their level in the
# simulation's picture; input pins read what the picture puts on them (a pressed button), or
# their pull resistor's level where it puts nothing.
import _board

_levels = {}
_frequency = 240000000


class Pin:
    IN = 1
    OUT = 3
    OPEN_DRAIN = 7
    PULL_UP = 1
    PULL_DOWN = 2
    IRQ_RISING = 1
    IRQ_FALLING = 2

    def __init__(self, id, mode=-1, pull=-1, value=None):
        if not isinstance(id, int) or not 0 <= id <= 39:
            raise ValueError("invalid pin")
        self._id = id
        self._mode = mode
        self._pull = pull
        _levels.setdefault(id, 0)
        if value is not None:
            self.value(value)

    def init(self, mode=-1, pull=-1, value=None):
        self._mode = mode
        self._pull = pull
        if value is not None:
            self.value(value)

    def value(self, level=None):
        if level is None:
            if self._mode == Pin.IN:
                outside = _board.pin_in(self._id)
                if outside >= 0:
                    return outside
                return 1 if self._pull == Pin.PULL_UP else 0
            return _levels[self._id]
        _levels[self._id] = 1 if level else 0
        if self._mode in (Pin.OUT, Pin.OPEN_DRAIN):
            _board.pin_out(self._id, _levels[self._id])

    def __call__(self, level=None):
        return self.value(level)

    def on(self):
        self.value(1)

    def off(self):
        self.value(0)

    def irq(self, handler=None, trigger=3):
        return None

    def __repr__(self):
        return "Pin(%d)" % self._id


class PWM:
    def __init__(self, pin, freq=5000, duty=512):
        self._pin = pin
        self._freq = freq
        self._duty = duty

    def freq(self, value=None):
        if value is None:
            return self._freq
        self._freq = value

    def duty(self, value=None):
        if value is None:
            return self._duty
        self._duty = value

    def deinit(self):
        self._duty = 0


class ADC:
    ATTN_0DB = 0
    ATTN_11DB = 3
    WIDTH_12BIT = 3

    def __init__(self, pin):
        self._pin = pin

    def atten(self, value):
        pass

    def width(self, value):
        pass

    def read(self):
        return 0


def reset():
    _board.reset()


def soft_reset():
    raise SystemExit


def freq(value=None):
    global _frequency
    if value is None:
        return _frequency
    _frequency = value


def unique_id():
    return b"\x24\x0a\xc4\x12\x34\x56"


def idle():
    pass


def reset_cause():
    return 1
