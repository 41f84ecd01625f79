#!/bin/bash
# How long the changed mark, the rendered page and the keyboard take to follow typing in a document
# of about 1 MB, in the real program driven by the test probe's scripted user ("lag" plan).
# Usage: tools/typing_lag.sh [probe executable] [size in bytes] [plan: lag or burst]
# "lag" prints one line per round: the mark's delay after the keystroke, the rendered page's after
# the last key, and how long a key typed just after the editor's text report takes to reach the
# editor. "burst" types 101 characters at ten a second and prints, per round, how long after the
# last key and after the editor's text report the rendered page shows the whole burst.
# TYPING_LAG_SHOW=PATTERN also prints the log lines matching PATTERN (e.g. timing lines added for a trace).
set -euo pipefail
probe=${1:-build/quendrel_probe}
size=${2:-1048576}
plan=${3:-lag}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/config" "$root/cache" "$root/tmp" "$root/run"
chmod 700 "$root/run"
python3 - "$root/doc.md" "$size" <<'PY'
import sys
path, size = sys.argv[1], int(sys.argv[2])
parts, total, n = [], 0, 0
while total < size:
    n += 1
    section = (f"## Section {n}\n\nSome *text* with a [link](https://example.org/{n}) and `code`.\n\n"
               f"- item one\n- item two\n\n| a | b |\n|---|---|\n| {n} | x |\n\n"
               f"```js\nconst v{n} = {n};\n```\n\n")
    parts.append(section)
    total += len(section)
open(path, "w").write("# Sample\n\n" + "".join(parts))
PY
HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_CACHE_HOME=$root/cache TMPDIR=$root/tmp \
XDG_RUNTIME_DIR=$root/run QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QTWEBENGINE_DISABLE_SANDBOX=1 \
QT_FORCE_STDERR_LOGGING=1 QUENDREL_PROBE_USER=$plan \
    timeout 600 "$probe" "http://k@127.0.0.1:9/1" "$root/doc.md" 2>&1 | grep -E "User: (lag|burst)|User: asked${TYPING_LAG_SHOW:+|$TYPING_LAG_SHOW}" || true
