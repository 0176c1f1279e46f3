#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given number of seconds (5 by
# default). Inputs grow up to MAX_LEN bytes (1 MiB) and one input that takes longer than
# RUN_TIMEOUT seconds (10) counts as a finding, so slow inputs fail like crashes. Further
# libFuzzer options can be given in FUZZ_ARGS; findings are kept in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-5}"
MAX_LEN="${MAX_LEN:-1048576}"
RUN_TIMEOUT="${RUN_TIMEOUT:-10}"
read -r -a extra <<<"${FUZZ_ARGS:-}"
cmake -S . -B build-fuzz -G Ninja -DVEMTO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz
findings="$PWD/build-fuzz/findings"
mkdir -p "$findings"
for target in build-fuzz/fuzz/fuzz_*; do
  [[ -f "$target" && -x "$target" ]] || continue
  name="$(basename "$target")"
  work="$(mktemp -d)"
  log="$(mktemp)"
  seeds=()
  [[ -d "fuzz/corpus/$name" ]] && seeds=("fuzz/corpus/$name")
  if "$target" -max_total_time="$SECONDS_EACH" -max_len="$MAX_LEN" -timeout="$RUN_TIMEOUT" \
       -artifact_prefix="$findings/$name-" "${extra[@]}" "$work" "${seeds[@]}" >"$log" 2>&1; then
    echo "Fuzzed $name for ${SECONDS_EACH}s: $(grep -Eo 'Done [0-9]+ runs' "$log" || echo 'no crash')"
  else
    cat "$log"
    echo "Fuzz target $name failed; the input is in $findings"
    exit 1
  fi
  rm -rf "$work" "$log"
done
