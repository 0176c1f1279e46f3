#!/usr/bin/env bash
# Starts the simulated ESP32 board (the MicroPython VM behind a pseudo-terminal) for trying the
# program or the command-line tool without a real board; Ctrl-C stops it.
#   bash scripts/simboard.sh [FOLDER] [--pace]
# The board's port is FOLDER/port and its flash files are the plain files in FOLDER/flash.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
FOLDER="${1:-/tmp/vemto-board}"
COMMAND="node $ROOT/tests/boardsim/board.mjs --flash $FOLDER/flash"
[[ "${2:-}" == "--pace" ]] && COMMAND+=" --pace 115200"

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
