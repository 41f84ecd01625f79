#!/usr/bin/env bash
# Builds Quendrel and opens it, with an optional Markdown file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
# Chromium refuses its sandbox when run as root.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
args=()
for a in "$@"; do args+=("$(realpath -m -- "$a")"); done
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" build/quendrel "${args[@]}"
fi
exec build/quendrel "${args[@]}"
