# Version: 1.1
# Messages from a board program to the desktop program. Each is one printed line that the
# desktop program reads and turns into an event instead of showing it in the terminal.
import machine


def send_event(name, value):
    # Arrives as the event "System" + name carrying the value as text.
    print("### System.Line." + str(name) + ": " + str(value))


# A page script is one call of a function the page offers, with literal arguments (numbers and
# strings), such as "VemtoSim.led(2, 1)"; anything else is shown in the terminal as text and
# never runs.
def main_js(script):
    # The lesson page runs the call when it offers the function.
    send_event("MainJS", script)


def run_js(script):
    # Every open page and the simulation window that offer the function run the call.
    send_event("RunJS", script)


def reboot():
    # The desktop program answers by resetting the board.
    print("### System.Reboot")


# The simulation window's picture of the board follows these functions. Each drives the real
# pin as well, so a program behaves the same with and without the window.
def sim(call):
    # Runs one call of the simulation page's VemtoSim object; other pages ignore it.
    run_js("window.VemtoSim && VemtoSim." + call)


def led(pin, value):
    # Lights the LED wired to the pin (any true value) or puts it out; pin 2 is the LED on
    # the board itself.
    level = 1 if value else 0
    machine.Pin(pin, machine.Pin.OUT).value(level)
    sim("led(%d, %d)" % (pin, level))


def pin_out(pin, value):
    # Sets an output pin high or low and shows its level.
    level = 1 if value else 0
    machine.Pin(pin, machine.Pin.OUT).value(level)
    sim("pin(%d, %d)" % (pin, level))


def pwm(pin, duty, freq=1000):
    # Dims the LED on the pin: duty from 0 (off) to 1023 (full brightness).
    duty = max(0, min(1023, int(duty)))
    machine.PWM(machine.Pin(pin), freq=freq, duty=duty)
    sim("pwm(%d, %d)" % (pin, duty))


def sim_reset():
    # Puts out every LED and pin of the picture.
    sim("reset()")
