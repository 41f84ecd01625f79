#!/bin/bash
# How much memory opening and closing documents leaves behind: the real program, driven by the test
# probe's scripted user ("cycle" plan), opens one document, then opens and closes COUNT small ones
# one after another. After the first document, after every tenth and 30 s after the last, it prints
# the PSS and RSS (MB, from /proc/PID/smaps_rollup) of each process of the program's tree: the
# program itself (our code and the engine's browser side), each engine process by its type, and for
# renderers which profile's pages they run (rendered documents or the controls: editor, chat).
# Usage: tools/document_memory.sh [probe executable] [count] [display]
# With a display (":137") the program runs on it (an X server must be there); without, offscreen.
# DOCUMENT_MEMORY_WRAP runs the program through a tool ("heaptrack -o /tmp/run"); with
# DOCUMENT_MEMORY_KILL set the program is killed after the last figure instead of quitting, so that
# the tool sees what was still held; DOCUMENT_MEMORY_TRIM set asks the program's allocator to give
# back what it keeps of freed memory (malloc_trim, through gdb) and takes the figure again;
# DOCUMENT_MEMORY_LOG names a file for the program's log.
set -euo pipefail
probe=${1:-build/quendrel_probe}
count=${2:-50}
display=${3:-}
root=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT
mkdir -p "$root/home" "$root/config" "$root/cache" "$root/tmp" "$root/run" "$root/docs" "$root/gate"
chmod 700 "$root/run"
python3 - "$root/docs" "$count" <<'PY'
import sys, os
folder, count = sys.argv[1], int(sys.argv[2])
open(os.path.join(folder, "base.md"), "w").write("# Base\n\nThe document that stays open.\n")
for n in range(1, count + 1):
    open(os.path.join(folder, f"d{n:02d}.md"), "w").write(
        f"# Document {n}\n\nSome *text* with a [link](https://example.org/{n}) and `code {n}`.\n\n"
        f"- item one\n- item two\n\n| a | b |\n|---|---|\n| {n} | x |\n\n```js\nconst v{n} = {n};\n```\n")
PY
if [ -n "$display" ]; then
    platform=xcb
else
    platform=offscreen
fi
HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_CACHE_HOME=$root/cache TMPDIR=$root/tmp \
XDG_RUNTIME_DIR=$root/run DISPLAY=$display QT_QPA_PLATFORM=$platform QTWEBENGINE_DISABLE_SANDBOX=1 \
QT_FORCE_STDERR_LOGGING=1 QT_MESSAGE_PATTERN='%{time process} %{message}' QUENDREL_PROBE_USER=cycle QUENDREL_PROBE_FOLDER=$root/docs \
QUENDREL_PROBE_COUNT=$count QUENDREL_PROBE_GATE=$root/gate \
    ${DOCUMENT_MEMORY_WRAP:-} "$probe" "http://k@127.0.0.1:9/1" "$root/docs/base.md" >"$root/log" 2>&1 &
pid=$!

# One line per process of the tree: kind, pid, PSS and RSS in MB; then the totals.
sample() {
    python3 - "$pid" "$1" "$2" <<'PY'
import os, sys, re
root, label, pages = int(sys.argv[1]), sys.argv[2], sys.argv[3]
m = re.search(r"rendered pid (\d+), editor pid (\d+)", pages)
rendered, editor = (int(m.group(1)), int(m.group(2))) if m else (0, 0)
children = {}
for entry in os.listdir("/proc"):
    if entry.isdigit():
        try:
            ppid = int(open(f"/proc/{entry}/stat").read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
        children.setdefault(ppid, []).append(int(entry))
tree, todo = [], [root]
while todo:
    p = todo.pop()
    tree.append(p)
    todo.extend(children.get(p, []))
rows, total = [], [0, 0, 0]
for p in sorted(tree):
    try:
        cmd = open(f"/proc/{p}/cmdline", "rb").read().split(b"\0")
        values = {}
        for line in open(f"/proc/{p}/smaps_rollup"):
            parts = line.split()
            if parts[0] in ("Pss:", "Rss:", "Anonymous:"):
                values[parts[0]] = int(parts[1]) / 1024
    except OSError:
        continue
    # Processes forked from the engine's zygotes keep the zygote's command line: they are told
    # apart by their parent (the unsandboxed zygote starts the GPU and utility processes).
    parent = next((q for q, kids in children.items() if p in kids), 0)
    if p == root:
        kind = "program"
    elif parent == root:
        kind = "zygote(unsandboxed)" if b"--no-zygote-sandbox" in cmd else "zygote"
    else:
        pcmd = open(f"/proc/{parent}/cmdline", "rb").read()
        kind = "gpu/utility" if b"--no-zygote-sandbox" in pcmd else "renderer"
        for arg in cmd:
            if arg.startswith(b"--type=") and arg != b"--type=zygote":
                kind = arg[7:].decode()
    if kind == "renderer":
        kind = "renderer(first doc)" if p == rendered else "renderer(first editor)" if p == editor else "renderer(other)"
    rows.append((kind, p, values.get("Pss:", 0), values.get("Rss:", 0), values.get("Anonymous:", 0)))
    for i, key in enumerate(("Pss:", "Rss:", "Anonymous:")):
        total[i] += values.get(key, 0)
for kind, p, pss, rss, anon in rows:
    print(f"{label}\t{kind:22}\t{p}\tPSS {pss:7.1f}\tRSS {rss:7.1f}\tanonymous {anon:7.1f}")
print(f"{label}\t{'total':22}\t{len(rows)} processes\tPSS {total[0]:7.1f}\tRSS {total[1]:7.1f}\tanonymous {total[2]:7.1f}")
PY
}

mark=0
while true; do
    for _ in $(seq 1 1200); do
        line=$(grep -m1 "User: cycled $mark," "$root/log" || true)
        [ -n "$line" ] && break
        kill -0 "$pid" 2>/dev/null || { echo "the program ended early:"; tail -20 "$root/log"; exit 1; }
        sleep 0.5
    done
    [ -n "$line" ] || { echo "no mark $mark in time:"; tail -20 "$root/log"; exit 1; }
    # What the close let go of is given back within a moment; the figure is taken after it.
    sleep 3
    echo "# ${line#*User: }"
    sample "after $mark" "$line"
    if [ "$mark" -ge "$count" ]; then
        sleep 27
        sample "30 s after $mark" "$line"
        if [ -n "${DOCUMENT_MEMORY_TRIM:-}" ]; then
            # What the program's allocator keeps of freed memory: given back, the figure again.
            program=$(pgrep -P "$pid" -x quendrel_probe || echo "$pid")
            gdb -p "$program" -batch -ex 'call (int) malloc_trim(0)' >/dev/null 2>&1 || true
            sample "trimmed after $mark" "$line"
        fi
        if [ -n "${DOCUMENT_MEMORY_KILL:-}" ]; then
            # Ended where it stands, so that a heap profiler sees what is still held now.
            program=$(pgrep -P "$pid" -x quendrel_probe || echo "$pid")
            kill -9 "$program"
        fi
        touch "$root/gate/$mark" "$root/gate/quit"
        break
    fi
    touch "$root/gate/$mark"
    next=$((mark + 10))
    [ "$next" -gt "$count" ] && next=$count
    mark=$next
done
wait "$pid" || true
pid=
# The program's log, for a look at where the time went.
[ -n "${DOCUMENT_MEMORY_LOG:-}" ] && cp "$root/log" "$DOCUMENT_MEMORY_LOG"
exit 0
