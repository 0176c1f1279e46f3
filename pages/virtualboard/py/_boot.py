# Start-up of the ESP32 the VM plays: puts the board's own modules in place of the VM's.
import sys
import builtins
import _board


def _input(prompt=""):
    # The line editor lives on the JavaScript side and keeps printable ASCII only, as the
    # board's does; it answers None when Ctrl-C came, and
    # the next turn of this loop is where the pending KeyboardInterrupt is raised.
    if prompt:
        _board.write(str(prompt))
    while True:
        line = _board.read_line()
        if line is not None:
            return line


def install(absent, modules):
    # absent: the VM's modules that the firmware played lacks, the browser's among them, so
    # that a program finds only what a board has; modules: the firmware's own modules by their
    # names, from shims of this board.
    import _board_os
    import _board_sys
    import _board_time
    import _board_micropython
    for name, module in (("os", _board_os), ("uos", _board_os), ("sys", _board_sys), ("usys", _board_sys),
                         ("time", _board_time), ("utime", _board_time), ("micropython", _board_micropython)):
        sys.modules[name] = module
    for name, shim in modules.items():
        sys.modules[name] = __import__(shim)
    for name in absent:
        sys.modules.pop(name, None)
    vm_import = builtins.__import__

    def board_import(name, *rest):
        if name in absent:
            raise ImportError("no module named '%s'" % name)
        return vm_import(name, *rest)

    builtins.__import__ = board_import
    builtins.input = _input
    sys.path[:] = ["", "/flash/lib", "/board"]


def run_file(name, namespace):
    # Like the firmware running boot.py and main.py in the prompt's namespace: a missing file
    # is skipped, an error is printed as a traceback and start-up goes on.
    try:
        with open(name) as f:
            source = f.read()
    except OSError:
        return
    try:
        exec(compile(source, name, "exec"), namespace)
    except BaseException as e:
        sys.print_exception(e)
