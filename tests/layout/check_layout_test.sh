#!/usr/bin/env bash
# The layout check on a small tree: an upward include, a system header outside platform/ (a POSIX
# or a Windows one), an include circle inside board/ and a call up into the link's front from what
# the front is built on (or from a floor below) are each reported and fail the check; includes
# that run downward, a folder's own includes, system headers inside platform/ and callers above
# the front pass.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check_layout.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{platform,support,core,board,terminal,web,app/MainWindow}
printf '#include <unistd.h>\n#include <sys/socket.h>\n#include <windows.h>\n' >"$tree/platform/Calls.cpp"
printf '#include "platform/Calls.h"\n#include "support/Text.h"\n' >"$tree/support/Text.cpp"
printf '#include "core/Hub.h"\n#include "web/Page.h"\n' >"$tree/core/Hub.cpp"
printf '#include <termios.h>\n#include <cerrno>\n' >"$tree/board/Port.cpp"
printf '#include "blocks/Game.h"\n#include "core/Hub.h"\n' >"$tree/app/MainWindow/Window.cpp"
printf '#include "board/Serial.h"\n#include "board/Parser.h"\n' >"$tree/board/Serial.cpp"
printf '#include "board/Parser.h"\n#include "board/Reader.h"\n' >"$tree/board/Parser.cpp"
printf '#include "board/Reader.h"\nvoid Read() { TSerial::Obj().WriteLn("x"); }\n' >"$tree/board/Reader.cpp"
printf '#include "board/Parser.h"\n' >"$tree/board/Reader.h"
printf 'void Log(TSerial &ALink);\n' >"$tree/core/Log.h"
printf '#include "board/Serial.h"\nvoid Show() { TSerial::Obj().Drain(); }\n' >"$tree/terminal/Show.cpp"
printf '#include "board/Serial.h"\nvoid Stop() { TSerial::Obj().Stop(); }\n' >"$tree/board/Session.cpp"
printf '#ifdef _WIN32\n#include <winsock2.h>\n#endif\n' >"$tree/support/Socket.cpp"

fail() { echo "FAILED: $*"; exit 1; }

if output=$(bash "$check" "$tree"); then
  fail "the check passed a tree that breaks its rules"
fi
expected=$'upward include: core/Hub.cpp:2:#include "web/Page.h"\nsystem header outside platform/: board/Port.cpp:1:#include <termios.h>\ninclude circle in board/: board/Parser board/Reader'
expected+=$'\ncall up into the link\'s front: board/Reader.cpp:2:void Read() { TSerial::Obj().WriteLn("x"); }'
expected+=$'\ncall up into the link\'s front: core/Log.h:1:void Log(TSerial &ALink);'
expected+=$'\nsystem header outside platform/: support/Socket.cpp:2:#include <winsock2.h>'
[[ $(sort <<<"$output") == $(sort <<<"$expected") ]] || fail $'reported\n'"$output"$'\ninstead of\n'"$expected"

rm "$tree/core/Hub.cpp" "$tree/board/Port.cpp" "$tree/board/Reader.h" "$tree/core/Log.h" "$tree/support/Socket.cpp"
printf '#include "board/Reader.h"\n' >"$tree/board/Reader.cpp"
output=$(bash "$check" "$tree") || fail $'the check failed a sound tree:\n'"$output"
[[ -z $output ]] || fail $'the check reported on a sound tree:\n'"$output"
echo "passed"
