#!/usr/bin/env bash
# Builds the platform layer and the runtime support for Windows with mingw-w64 into
# build-windows/, and runs their tests there under Wine, with no display: the unit tests, then
# the simulated board reached through a COM port (Wine's COM5 names the board's pseudo-terminal).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
BUILD="$ROOT/build-windows"

# Wine keeps its Windows folder (the prefix) inside the build folder; without a display it starts
# its programs headless.
export WINEPREFIX="$BUILD/wine" WINEDEBUG=-all WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY

cmake -S windows -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/windows/Toolchain.cmake" >/dev/null
cmake --build "$BUILD"

# Wine's server lists on its standard error the objects its programs left when it ends; it is
# started here so that the list goes nowhere.
mkdir -p "$WINEPREFIX"
wineserver 2>/dev/null
[[ -f $WINEPREFIX/system.reg ]] || wine wineboot --init >/dev/null 2>&1
BOARD_PID=""
# Ends the board, then waits for Wine's server of this prefix, which ends once its programs have.
finish() {
  if [[ -n $BOARD_PID ]]; then
    kill "$BOARD_PID" 2>/dev/null || true
    wait "$BOARD_PID" 2>/dev/null || true
  fi
  wineserver --wait 2>/dev/null || true
}
trap finish EXIT

(cd "$BUILD" && ctest --output-on-failure --timeout 600)

# The simulated board behind a pseudo-terminal, named as Wine's COM5; COM6 names no device.
BOARD="$BUILD/board"
bash scripts/simboard.sh "$BOARD" >/dev/null &
BOARD_PID=$!
for _ in $(seq 200); do
  [[ -e $BOARD/port ]] && break
  sleep 0.1
done
[[ -e $BOARD/port ]] || { echo "the simulated board did not start" >&2; exit 1; }
ln -sfn "$(readlink -f "$BOARD/port")" "$WINEPREFIX/dosdevices/com5"
rm -f "$WINEPREFIX/dosdevices/com6"
VEMTO_BOARD_PORT=COM5 wine "$BUILD/board_port.exe"
