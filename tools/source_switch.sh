#!/bin/bash
# How long the first switch of a document to its source takes to show the text, in the real program
# driven by the test probe's scripted user ("switch" plan): the document (about 10 KB unless told)
# is shown rendered, start-up settles, the user reads for a while (SOURCE_SWITCH_READ_MS, 8000 by
# default), then switches to the source. The program makes the start-up document's editor page
# while the document renders (a switch that comes while it loads takes it and waits for the rest of
# its load); SOURCE_SWITCH_READ_MS=0 switches in the moment start-up settles. The figure is the
# program's own (to the editor holding the text); tools/first_switch.py times the switch as a user
# sees it, by the screen's pixels.
# With SOURCE_SWITCH_AHEAD=1 the probe asks for the page at once too.
# Usage: tools/source_switch.sh [probe executable] [rounds] [size in bytes]
# Several probes may be named, separated by commas ("before,after"): their rounds interleave, so
# that a busy machine weighs on each alike. Prints one line per round: the probe and the
# milliseconds from the switch to the text in the editor.
set -euo pipefail
probes=${1:-build/quendrel_probe}
rounds=${2:-5}
size=${3:-10240}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
python3 - "$root/doc.md" "$size" <<'PY'
import sys
path, size = sys.argv[1], int(sys.argv[2])
parts, total, n = [], 0, 0
while total < size:
    n += 1
    section = f"## Section {n}\n\nSome *text* with a [link](https://example.org/{n}) and `code`.\n\n- item\n\n"
    parts.append(section)
    total += len(section)
open(path, "w").write("# Sample\n\n" + "".join(parts))
PY
IFS=, read -r -a list <<< "$probes"
for ((round = 0; round < rounds; round++)); do
    for probe in "${list[@]}"; do
        run=$root/run$round
        rm -rf "$run"
        mkdir -p "$run/home" "$run/config" "$run/cache" "$run/tmp" "$run/xdg"
        chmod 700 "$run/xdg"
        shown=$(HOME=$run/home XDG_CONFIG_HOME=$run/config XDG_CACHE_HOME=$run/cache TMPDIR=$run/tmp \
            XDG_RUNTIME_DIR=$run/xdg QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QTWEBENGINE_DISABLE_SANDBOX=1 \
            QT_FORCE_STDERR_LOGGING=1 QUENDREL_PROBE_USER=switch QUENDREL_PROBE_DELAY_MS=${SOURCE_SWITCH_READ_MS:-8000} \
            QUENDREL_PROBE_WAIT_POOL=${SOURCE_SWITCH_AHEAD:-} \
            timeout 300 "$probe" "http://k@127.0.0.1:9/1" "$root/doc.md" 2>&1 |
            sed -n 's/.*User: source shown after \([0-9]*\) ms.*/\1/p' || true)
        echo "$probe round $round: ${shown:-none} ms"
    done
done
