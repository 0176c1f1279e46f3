#!/usr/bin/env bash
# Sets up, builds the program (the window, the command-line tool and the pages) and starts it on
# the content shipped beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh VemtoCode vemto
exec build/program/vemtocode "$@"
