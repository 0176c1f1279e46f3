#!/usr/bin/env bash
# The layout check on a small tree: an upward include and a system header outside platform/
# are both reported and fail the check; includes that run downward, a folder's own includes and
# system headers inside platform/ pass.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check_layout.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{platform,support,core,board,web,app/MainWindow}
printf '#include <unistd.h>\n#include <sys/socket.h>\n' >"$tree/platform/Calls.cpp"
printf '#include "platform/Calls.h"\n#include "support/Text.h"\n' >"$tree/support/Text.cpp"
printf '#include "core/Hub.h"\n#include "web/Page.h"\n' >"$tree/core/Hub.cpp"
printf '#include <termios.h>\n#include <cerrno>\n' >"$tree/board/Port.cpp"
printf '#include "blocks/Game.h"\n#include "core/Hub.h"\n' >"$tree/app/MainWindow/Window.cpp"

fail() { echo "FAILED: $*"; exit 1; }

if output=$(bash "$check" "$tree"); then
  fail "the check passed a tree that breaks its rules"
fi
expected=$'upward include: core/Hub.cpp:2:#include "web/Page.h"\nsystem header outside platform/: board/Port.cpp:1:#include <termios.h>'
[[ $output == "$expected" ]] || fail $'reported\n'"$output"$'\ninstead of\n'"$expected"

rm "$tree/core/Hub.cpp" "$tree/board/Port.cpp"
output=$(bash "$check" "$tree") || fail $'the check failed a sound tree:\n'"$output"
[[ -z $output ]] || fail $'the check reported on a sound tree:\n'"$output"
echo "passed"
