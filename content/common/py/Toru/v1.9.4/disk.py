# Version: 1.0
# Runs programs stored on the board's flash, for the terminal's /run command.
import sys


def run(name):
    # Each program starts with a fresh namespace of its own, as if it were main.py, so
    # leftovers of an earlier run cannot change what it does.
    try:
        with open(name) as f:
            source = f.read()
    except OSError:
        print("File not found: " + name)
        return
    try:
        exec(source, {"__name__": "__main__"})
    except Exception as error:
        # Shown like the prompt shows errors; Ctrl-C and sys.exit() still reach the prompt.
        sys.print_exception(error)
