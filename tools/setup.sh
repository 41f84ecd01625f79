#!/usr/bin/env bash
# Installs everything Quendrel needs on Debian 12 (as root), fetches the web libraries and
# builds the program and its tests into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
    g++ cmake make git pkg-config ccache lld
    qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev qt6-pdf-dev
    libgl-dev libxkbcommon-dev
    nlohmann-json3-dev libssl-dev libsqlite3-dev libicu-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    poppler-utils xvfb xauth xdotool dbus fonts-dejavu-core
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

# The web libraries need Node 20 or newer (marked 18 says so), while Debian 12's nodejs is Node 18:
# then npm itself installs Node 20 from the npm registry, as the package "node" (a Node build for
# this machine, in npm's global prefix, /usr/local/bin/node, ahead of /usr/bin on the path).
node_major() { node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0; }
if [ "$(node_major)" -lt 20 ]; then
    echo "Node $(node --version 2>/dev/null || echo '(none)') is older than the web libraries need (20 or newer):" \
        "installing Node 20 from the npm registry"
    npm install --global --no-audit --no-fund node@20
    hash -r
    if [ "$(node_major)" -lt 20 ]; then
        echo "error: Node 20 or newer is needed, and 'node' still runs $(node --version 2>/dev/null)." \
            "Put $(npm prefix --global)/bin ahead of /usr/bin on PATH, or install Node 20 or newer, and run again." >&2
        exit 1
    fi
fi

# npm ci again only when the lock file changed since the last install.
if ! cmp -s web/package-lock.json web/node_modules/.installed-lock.json 2>/dev/null; then
    (cd web && npm ci --no-audit --no-fund --ignore-scripts && cp package-lock.json node_modules/.installed-lock.json)
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QUENDREL_CMAKE_ARGS:-}
cmake --build build --parallel "$(nproc)"
