#!/usr/bin/env bash
# Sets up, builds and runs every test, then runs each fuzz target for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh

export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
(cd build && ctest --output-on-failure --timeout 300 -j 2)

bash scripts/fuzz.sh "${FUZZ_SECONDS:-5}"
