#!/usr/bin/env bash
# Formats the C++ of the tree by the one setting in .clang-format; with --check, changes nothing
# and fails, naming the files, when a file is not formatted so.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -vE '^(pages|content|tests/boardsim)/')
if [[ ${1:-} != --check ]]; then
  clang-format --style=file -i "${files[@]}"
  exit 0
fi
if ! report=$(clang-format --style=file --dry-run --Werror "${files[@]}" 2>&1); then
  echo "not formatted by .clang-format (run scripts/format.sh):"
  grep -E ': error:' <<<"$report" | sed -E 's/:[0-9]+:[0-9]+: error:.*//' | sort -u
  exit 1
fi
