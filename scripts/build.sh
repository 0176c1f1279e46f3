#!/usr/bin/env bash
# Configures and builds into build/: the targets named (for example VemtoCode vemto), or
# everything (the program, the tests and the benchmarks) when none is named.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
Targets=()
for Target in "$@"; do
  Targets+=(--target "$Target")
done
cmake --build build "${Targets[@]}"
