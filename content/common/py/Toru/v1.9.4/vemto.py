# Version: 1.0
# Messages from a board program to the desktop program. Each is one printed line that the
# desktop program reads and turns into an event instead of showing it in the terminal.


def send_event(name, value):
    # Arrives as the event "System" + name carrying the value as text.
    print("### System.Line." + str(name) + ": " + str(value))


def main_js(script):
    # The lesson page runs the script.
    send_event("MainJS", script)


def run_js(script):
    # Every open page and the simulation window run the script.
    send_event("RunJS", script)


def reboot():
    # The desktop program answers by resetting the board.
    print("### System.Reboot")
