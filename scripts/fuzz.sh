#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given number of seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-5}"
cmake -S . -B build-fuzz -G Ninja -DVEMTO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz
for target in build-fuzz/fuzz/fuzz_*; do
  [[ -f "$target" && -x "$target" ]] || continue
  name="$(basename "$target")"
  work="$(mktemp -d)"
  log="$(mktemp)"
  seeds=()
  [[ -d "fuzz/corpus/$name" ]] && seeds=("fuzz/corpus/$name")
  if "$target" -max_total_time="$SECONDS_EACH" "$work" "${seeds[@]}" >"$log" 2>&1; then
    echo "Fuzzed $name for ${SECONDS_EACH}s: $(grep -Eo 'Done [0-9]+ runs' "$log" || echo 'no crash')"
  else
    cat "$log"
    echo "Fuzz target $name failed"
    exit 1
  fi
  rm -rf "$work" "$log"
done
