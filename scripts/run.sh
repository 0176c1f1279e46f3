#!/usr/bin/env bash
# Sets up, builds and starts the desktop program on the content shipped beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec build/program/vemtocode "$@"
