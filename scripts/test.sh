#!/usr/bin/env bash
# Sets up, builds and runs every test (the Windows build's too), then runs each fuzz target for a
# few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh

export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
# Every case of a parameterized test prints as its name, so a failure names its case.
if (cd build && ctest -N) | grep -q "byte object"; then
  echo "parameterized cases without a name (give their type a PrintTo):" >&2
  (cd build && ctest -N) | grep "byte object" >&2
  exit 1
fi
(cd build && ctest --output-on-failure --timeout 300 -j 2)

# The platform layer and the runtime support built for Windows, tested under Wine.
bash scripts/test_windows.sh

bash scripts/fuzz.sh "${FUZZ_SECONDS:-5}"
