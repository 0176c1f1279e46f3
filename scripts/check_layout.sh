#!/usr/bin/env bash
# Checks that the sources keep their floors: a folder includes only from its own floor and the
# floors below it (platform < support < core < skin < board < web < blocks < app), and every
# POSIX system header is included in platform/ only. Prints each include that breaks a rule
# and fails when there is one. Given a folder, checks the sources there instead of this tree.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
floors=(platform support core skin board web blocks app)
posix='unistd|fcntl|poll|termios|pthread|signal|netdb|pty|strings|sys/[a-z_/]+|netinet/[a-z_]+|arpa/[a-z_]+'

level() {
  local index
  for index in "${!floors[@]}"; do
    [[ ${floors[$index]} == "$1" ]] && { echo "$index"; return; }
  done
  echo -1
}

broken=0
for folder in "${floors[@]}"; do
  [[ -d $folder ]] || continue
  own=$(level "$folder")
  while IFS= read -r line; do
    file=${line%%:*}
    included=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"$line")
    other=$(level "$included")
    if ((other > own)); then
      echo "upward include: $line"
      broken=1
    fi
  done < <(grep -rnE '^\s*#\s*include "[a-z]+/' --include='*.cpp' --include='*.h' "$folder" || true)
  if [[ $folder != platform ]]; then
    while IFS= read -r line; do
      echo "system header outside platform/: $line"
      broken=1
    done < <(grep -rnE "^\s*#\s*include <($posix)\.h>" --include='*.cpp' --include='*.h' "$folder" || true)
  fi
done
exit "$broken"
