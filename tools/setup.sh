#!/usr/bin/env bash
# Installs everything Quendrel needs on Debian 12 (as root), fetches the web libraries and
# builds the program and its tests into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
    g++ cmake make git pkg-config ccache
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev
    libgl-dev libxkbcommon-dev
    nlohmann-json3-dev libssl-dev libsqlite3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    poppler-utils xvfb xauth dbus fonts-dejavu-core
)
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

# npm ci again only when the lock file changed since the last install.
if ! cmp -s web/package-lock.json web/node_modules/.installed-lock.json 2>/dev/null; then
    (cd web && npm ci --no-audit --no-fund --ignore-scripts && cp package-lock.json node_modules/.installed-lock.json)
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QUENDREL_CMAKE_ARGS:-}
cmake --build build --parallel "$(nproc)"
