#!/usr/bin/env bash
# Sets up, builds the program and makes its Debian package in build/ (vemtocode_VERSION_ARCH.deb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh VemtoCode vemto icons
(cd build && cpack -G DEB)
