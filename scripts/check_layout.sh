#!/usr/bin/env bash
# Checks that the sources keep their floors: a folder includes only from its own floor and the
# floors below it (platform < support < core < board < flasher < classroom < virtualboard < skin < terminal <
# web < blocks < app), and every POSIX or Windows system header is included in platform/ only. Inside board/ the
# includes form no circle, and the link under its front (board/Serial.h) never calls up into it:
# no file the front is built on, and no file of a floor below board/, names TSerial. Prints each
# break of a rule and fails when there is one. Given a folder, checks the sources there instead
# of this tree.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
floors=(platform support core board flasher classroom virtualboard skin terminal web blocks app)
posix='unistd|fcntl|poll|termios|pthread|signal|netdb|pty|strings|sys/[a-z_/]+|netinet/[a-z_]+|arpa/[a-z_]+'
windows='windows|winsock2|ws2tcpip|mswsock|aclapi|sddl|tlhelp32|io|process'
front=board/Serial

level() {
  local index
  for index in "${!floors[@]}"; do
    [[ ${floors[$index]} == "$1" ]] && { echo "$index"; return; }
  done
  echo -1
}

sources() {
  find "$@" \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort
}

broken=0
for folder in "${floors[@]}"; do
  [[ -d $folder ]] || continue
  own=$(level "$folder")
  while IFS= read -r line; do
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
    done < <(grep -rnE "^\s*#\s*include <($posix|$windows)\.h>" --include='*.cpp' --include='*.h' "$folder" || true)
  fi
done

# The includes of board/ between its units (a unit is a header with its source), as "from to"
# pairs.
declare -A uses=()
edges=""
if [[ -d board ]]; then
  while IFS= read -r file; do
    unit=${file%.*}
    while IFS= read -r target; do
      [[ $target == "$unit" ]] && continue
      edges+="$unit $target"$'\n'
      uses[$unit]+=" $target"
    done < <(sed -nE 's/^\s*#\s*include "(board\/[A-Za-z0-9_]+)\.h".*/\1/p' "$file")
  done < <(sources board)
fi
if [[ -n $edges ]] && ! loop=$(tsort <<<"$edges" 2>&1 >/dev/null); [[ -n ${loop:-} ]]; then
  echo "include circle in board/:$(grep -v 'input contains a loop' <<<"$loop" | sed -E 's/^tsort: / /' | tr -d '\n')"
  broken=1
fi

# Everything the front is built on, found through the includes from its own unit.
declare -A below=()
pending=("$front")
while ((${#pending[@]} > 0)); do
  unit=${pending[0]}
  pending=("${pending[@]:1}")
  for target in ${uses[$unit]:-}; do
    [[ $target == "$front" || -n ${below[$target]:-} ]] && continue
    below[$target]=1
    pending+=("$target")
  done
done
under=()
for unit in "${!below[@]}"; do
  under+=("$unit.h" "$unit.cpp")
done
for folder in "${floors[@]}"; do
  (($(level "$folder") < $(level board))) && [[ -d $folder ]] && under+=("$folder")
done
while IFS= read -r line; do
  echo "call up into the link's front: $line"
  broken=1
done < <( ((${#under[@]} > 0)) && grep -rnE '\bTSerial(::|\s*[&*])' --include='*.cpp' --include='*.h' "${under[@]}" 2>/dev/null || true)
exit "$broken"
