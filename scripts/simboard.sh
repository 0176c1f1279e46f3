#!/usr/bin/env bash
# Starts the simulated ESP32 board (the MicroPython VM behind a pseudo-terminal) for trying the
# program or the command-line tool without a real board; Ctrl-C stops it.
#   bash scripts/simboard.sh [FOLDER] [--pace] [--firmware v1.9.4|v1.22.2]
# The board's port is FOLDER/port and its flash files are the plain files in FOLDER/flash.
# --pace sends at the real board's 115200 baud; --firmware v1.22.2 plays a newer firmware,
# whose raw REPL offers raw-paste.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
FOLDER="/tmp/vemto-board"
[[ $# -gt 0 && "$1" != --* ]] && { FOLDER="$1"; shift; }
COMMAND="node $ROOT/tests/boardsim/board.mjs --flash $FOLDER/flash"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --pace) COMMAND+=" --pace 115200" ;;
    --firmware) COMMAND+=" --firmware ${2:?--firmware needs v1.9.4 or v1.22.2}"; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

[[ -d tests/boardsim/node_modules ]] || bash scripts/setup.sh
mkdir -p "$FOLDER/flash"
rm -f "$FOLDER/port"

socat pty,raw,echo=0,link="$FOLDER/port" \
  "EXEC:$COMMAND,pipes" &
SOCAT=$!
trap 'kill $SOCAT 2>/dev/null; wait $SOCAT 2>/dev/null' EXIT INT TERM

for _ in $(seq 100); do
  [[ -e "$FOLDER/port" ]] && break
  sleep 0.1
done
# socat ends when the last user of the port closes it; holding it open here lets programs
# connect, disconnect and connect again as they would to a real board.
exec 3<>"$FOLDER/port"

echo "Simulated board on $FOLDER/port (flash: $FOLDER/flash). Ctrl-C stops it."
echo "In the program's terminal type:  /connect $FOLDER/port"
wait $SOCAT
