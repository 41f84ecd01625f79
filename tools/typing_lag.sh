#!/bin/bash
# How long the changed mark, the rendered page and the keyboard take to follow typing in a document
# of about 1 MB, in the real program driven by the test probe's scripted user ("lag" plan).
# Usage: tools/typing_lag.sh [probe executable] [size in bytes] [plan: lag or burst] [runs]
# "lag" prints one line per round: the mark's delay after the keystroke, the rendered page's after
# the last key and after the editor's text report that carries it, and how long a key typed just
# after that report takes to reach the editor. "burst" types 101 characters at ten a second and
# prints, per round, how long after the last key and after the editor's text report the rendered
# page shows the whole burst. Each run starts the program afresh and types TYPING_LAG_ROUNDS rounds
# (3 when not set); the figures of all runs end with their medians and spreads.
# TYPING_LAG_BEFORE=PROBE runs another build's probe too, before each run of the first, with the
# same document, and sums up each build's figures and their ratio.
# TYPING_LAG_SHOW=PATTERN also prints the log lines matching PATTERN (e.g. timing lines added for a trace).
set -euo pipefail
probe=${1:-build/quendrel_probe}
size=${2:-1048576}
plan=${3:-lag}
runs=${4:-1}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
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
run_once() { # probe, label
    local home=$root/run-$RANDOM
    mkdir -p "$home/home" "$home/config" "$home/cache" "$home/tmp" "$home/run"
    chmod 700 "$home/run"
    HOME=$home/home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache TMPDIR=$home/tmp \
    XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QTWEBENGINE_DISABLE_SANDBOX=1 \
    QT_FORCE_STDERR_LOGGING=1 QUENDREL_PROBE_USER=$plan QUENDREL_PROBE_ROUNDS=${TYPING_LAG_ROUNDS:-3} \
        timeout 900 "$1" "http://k@127.0.0.1:9/1" "$root/doc.md" 2>&1 |
        grep -E "User: (lag|burst)|User: asked${TYPING_LAG_SHOW:+|$TYPING_LAG_SHOW}" | sed "s/^/$2 /" || true
    rm -rf "$home"
}
for ((i = 0; i < runs; i++)); do
    if [[ -n "${TYPING_LAG_BEFORE:-}" ]]; then
        run_once "$TYPING_LAG_BEFORE" before
    fi
    run_once "$probe" after
done | tee "$root/lines"
python3 - "$root/lines" <<'PY'
import re, statistics, sys
figures = {}
for line in open(sys.argv[1]):
    label = line.split(" ", 1)[0]
    for name, pattern in (("after the last key", r"preview (-?\d+) ms after the last key"),
                          ("report after the last key", r"report (-?\d+) ms after the last key"),
                          ("after the report", r"preview (-?\d+) ms after the report"),
                          ("key after the report", r"key after the report (-?\d+) ms"),
                          ("page's own show of the text", r"page show (-?\d+) ms")):
        match = re.search(pattern, line)
        if match and int(match.group(1)) >= 0:
            figures.setdefault(name, {}).setdefault(label, []).append(int(match.group(1)))
print("\nms: median [min-max] (rounds)")
for name, builds in figures.items():
    row = []
    for label, values in builds.items():
        row.append(f"{label} {statistics.median(values):.0f} [{min(values)}-{max(values)}] ({len(values)})")
    if "before" in builds and "after" in builds and statistics.median(builds["before"]):
        row.append(f"ratio {statistics.median(builds['after']) / statistics.median(builds['before']):.2f}")
    print(f"preview {name}: " if name.startswith("after") else f"{name}: ", "; ".join(row))
PY
