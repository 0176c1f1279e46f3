#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh made as a user meets it: installs it, finds
# both programs on the PATH, starts the installed program offscreen until its home page has
# loaded (in a fresh home, writing nothing beside the program), then removes the package and
# checks that nothing of it is left.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
[[ $(id -u) -eq 0 ]] || SUDO="sudo"
Package=$(ls build/vemtocode_*.deb | head -n 1)
Home=$(mktemp -d)
trap 'rm -rf "$Home"' EXIT

DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "./$Package" >/dev/null
vemtocode --version
vemto --version
[[ -f /usr/share/applications/vemtocode.desktop && -f /usr/share/icons/hicolor/64x64/apps/vemtocode.png \
   && -f /usr/share/metainfo/org.vemtocode.VemtoCODE.metainfo.xml ]]

touch "$Home/started"
env QT_QPA_PLATFORM=offscreen HOME="$Home" XDG_DATA_HOME="$Home/data" TMPDIR="$Home" \
    timeout 60 vemtocode 2>"$Home/debug.log" &
Program=$!
Home_page="LoadEnd (fmMainOfVemtoCode) - file:///usr/lib/vemtocode/VemtoCode/"
for ((I = 0; I < 600; I++)); do
    grep -qF "$Home_page" "$Home/debug.log" && break
    kill -0 "$Program" 2>/dev/null || break
    sleep 0.1
done
kill -TERM "$Program" 2>/dev/null || true
wait "$Program" 2>/dev/null || true
if ! grep -qF "$Home_page" "$Home/debug.log"; then
    echo "the installed program did not load its home page:" >&2
    tail -n 20 "$Home/debug.log" >&2
    exit 1
fi
echo "the installed program loaded its home page"
Written=$(find /usr/lib/vemtocode -newer "$Home/started" | head -n 5)
if [[ -n $Written ]]; then
    echo "the program wrote beside itself: $Written" >&2
    exit 1
fi

DEBIAN_FRONTEND=noninteractive $SUDO apt-get remove -y -q vemtocode >/dev/null
for Left in /usr/lib/vemtocode /usr/bin/vemtocode /usr/bin/vemto /usr/share/applications/vemtocode.desktop; do
    if [[ -e $Left || -L $Left ]]; then
        echo "left after removal: $Left" >&2
        exit 1
    fi
done
echo "package installed, started and removed cleanly"
