#!/usr/bin/env bash
# Installs everything the project needs on a fresh Debian machine, then does nothing on later runs.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang clang-format
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools qt6-serialport-dev qt6-charts-dev
  qt6-translations-l10n
  libgl-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  zlib1g-dev libssl-dev fonts-nanum fonts-dejavu-core socat xvfb xauth
)
# The Windows build of the platform layer and the runtime support, and Wine to run its tests;
# Wine's recommended packages (sound, printing, 32-bit Windows) are not needed for them.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for package in "${PACKAGES[@]}"; do
  installed "$package" || missing+=("$package")
done
missing_windows=()
for package in "${WINDOWS_PACKAGES[@]}"; do
  installed "$package" || missing_windows+=("$package")
done
# Node.js may come from another package that already carries npm; only a missing command counts.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)

if ((${#missing[@]} + ${#missing_windows[@]})); then
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  echo "Installing: ${missing[*]} ${missing_windows[*]}"
  $SUDO apt-get update -q
  if ((${#missing[@]})); then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
  fi
  if ((${#missing_windows[@]})); then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing_windows[@]}"
  fi
fi

# The npm packages of the pages' bundles and of the simulated board.
for folder in pages tests/boardsim; do
  if [[ ! -d $folder/node_modules ]] || [[ $folder/package-lock.json -nt $folder/node_modules ]]; then
    (cd "$folder" && npm ci --no-audit --no-fund)
    touch "$folder/node_modules"
  fi
done
