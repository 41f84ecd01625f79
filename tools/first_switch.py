#!/usr/bin/env python3
"""The first switch of a document to its source, as a user sees it: the real program is launched
with a document (10 KB and 1 MB), and at a moment of its start (the log line "Document rendered",
the line "Document complete", or 5 s after that line) the source segment of the document's toolbar
is clicked; the time runs from the click to the moment the document's pane shows what it then
keeps showing (the editor with its text), read from the screen's pixels (bench/screen_watch, on a
core of its own). In the same interleaved rounds the bare Qt WebEngine window and the peer editor
are launched with the same document (launch_bench's measurement), as references on the same busy
machine: their launch-to-page and launch-to-window times.

Needs the benchmark helpers (cmake -DQUENDREL_BUILD_BENCHMARKS=ON: screen_watch, bare_web_window,
write_sample) and xdotool. Usage: tools/first_switch.py [--rounds 5] [--display :173] [--cpus 6,7]
[--watch-cpu 5] [--sizes 10k,1m] [--moments rendered,complete,idle5] [--baseline other/build]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import launch_bench  # noqa: E402

# Where the source segment and the document's pane lie in the program's window (its first size).
SOURCE_SEGMENT = (264, 34)
PANE = (202, 52, 696, 546)


def window_of(pid, display, timeout=30.0):
    """The position and size of the process's visible window."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                               capture_output=True, text=True, env=dict(os.environ, DISPLAY=display))
        for window in found.stdout.split():
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True,
                                      text=True, env=dict(os.environ, DISPLAY=display)).stdout
            values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
            if int(values.get("WIDTH", 0)) > 200:
                return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])
        time.sleep(0.1)
    return None


def switch_once(quendrel, watcher, document, display, moment, cpus, watch_cpu, geometry=None):
    home, env = launch_bench.private_env(display)
    env.pop("QUENDREL_STARTUP_TIMES", None)
    pin = ["taskset", "-c", cpus] if cpus else []
    watch_pin = ["taskset", "-c", watch_cpu] if watch_cpu else []
    watch = subprocess.Popen(watch_pin + [watcher], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True, env=dict(env, QT_QPA_PLATFORM="xcb"))
    watch.stdout.readline()
    t0 = time.monotonic()
    proc = subprocess.Popen(pin + [quendrel, document], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    marks = {}
    lines = []

    def read():
        for line in proc.stderr:
            now = time.monotonic() - t0
            lines.append(line)
            for key, text in (("rendered", "Document rendered"), ("complete", "Document complete")):
                if key not in marks and line.startswith(text):
                    marks[key] = now
                    if key == moment or (moment == "idle5" and key == "complete"):
                        fire.set()

    fire = threading.Event()
    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    result = {"kind": f"switch-{moment}"}
    try:
        if not fire.wait(120):
            result["error"] = "the moment never came"
            return result, None
        if moment == "idle5":
            time.sleep(5.0)
        if geometry is None:
            geometry = window_of(proc.pid, display)
        x, y, _, _ = geometry
        px, py, pw, ph = PANE
        clicked = time.monotonic() - t0
        watch.stdin.write(f"{x + px} {y + py} {pw} {ph} {x + SOURCE_SEGMENT[0]} {y + SOURCE_SEGMENT[1]}\n")
        watch.stdin.flush()
        answer = watch.stdout.readline().split()
        values = dict(zip(answer[::2], answer[1::2]))
        result["clicked_at"] = round(clicked, 3)
        result["rendered"] = marks.get("rendered")
        result["complete"] = marks.get("complete")
        result["shown_ms"] = int(values["shown"]) if values.get("shown", "none") != "none" else None
        result["first_change_ms"] = int(values.get("first_change", -1))
        return result, geometry
    finally:
        end_launch(proc, watch, home)


def end_launch(proc, watch, home):
    """Ends the screen watcher (if any), then the program, and removes the program's private home."""
    if watch:
        watch.kill()
        watch.wait()
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(launch_bench.ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--display", default=":173")
    parser.add_argument("--cpus", default="", help="pin the programs to these cores, e.g. 6,7")
    parser.add_argument("--watch-cpu", default="", help="pin the screen watcher to this core")
    parser.add_argument("--sizes", default="10k,1m")
    parser.add_argument("--moments", default="rendered,complete,idle5")
    parser.add_argument("--no-peer", action="store_true")
    parser.add_argument("--baseline", default="", help="another build of the program, run as 'before-*'")
    args = parser.parse_args()

    quendrel = os.path.join(args.build, "quendrel")
    watcher = os.path.join(args.build, "screen_watch")
    bare = os.path.join(args.build, "bare_web_window")
    writer = os.path.join(args.build, "write_sample")
    xvfb = launch_bench.start_display(args.display)
    docs = tempfile.mkdtemp(prefix="first-switch-")
    sizes = {"10k": 10 * 1024, "1m": 1024 * 1024}
    wanted = [s for s in args.sizes.split(",") if s in sizes]
    for name in wanted:
        subprocess.run([writer, str(sizes[name]), os.path.join(docs, name + ".md")], check=True)
    pin = ["taskset", "-c", args.cpus] if args.cpus else []
    cases = [("bare", None, None)]
    for name in wanted:
        if not args.no_peer and shutil.which("ghostwriter"):
            cases.append((f"ghostwriter-{name}", name, None))
        for moment in args.moments.split(","):
            cases.append((f"quendrel-{name}-{moment}", name, moment))
            if args.baseline:
                cases.append((f"before-{name}-{moment}", name, moment))
    results = []
    geometry = None
    try:
        # A launch to warm the disk cache and learn where the window lies.
        _, geometry = switch_once(quendrel, watcher, os.path.join(docs, wanted[0] + ".md"), args.display,
                                  "complete", args.cpus, args.watch_cpu)
        for round_index in range(args.rounds):
            shift = round_index % len(cases)
            for kind, name, moment in cases[shift:] + cases[:shift]:
                if kind == "bare":
                    r = launch_bench.measure("bare", pin + [bare], args.display)
                elif moment is None:
                    r = launch_bench.measure(kind, pin + ["ghostwriter", os.path.join(docs, name + ".md")],
                                             args.display)
                else:
                    program = os.path.join(args.baseline, "quendrel") if kind.startswith("before") else quendrel
                    r, _ = switch_once(program, watcher, os.path.join(docs, name + ".md"), args.display, moment,
                                       args.cpus, args.watch_cpu, geometry)
                r["kind"], r["round"] = kind, round_index
                results.append(r)
                print(r, flush=True)
    finally:
        shutil.rmtree(docs, ignore_errors=True)
        if xvfb:
            xvfb.terminate()
            xvfb.wait()

    print("\nper round (ms from the click to the text on screen; bare: launch to its page, peer: launch to its window)")
    kinds = [c[0] for c in cases]
    for kind in kinds:
        rows = [r for r in results if r["kind"] == kind]
        if kind == "bare":
            values = [round(1000 * r["rendered"]) if r.get("rendered") else None for r in rows]
        elif kind.startswith("ghostwriter"):
            values = [round(1000 * r["mapped"]) if r.get("mapped") else None for r in rows]
        else:
            values = [r.get("shown_ms") for r in rows]
        known = [v for v in values if v is not None]
        med = statistics.median(known) if known else None
        print(f"  {kind:28s} {values}  median {med}")


if __name__ == "__main__":
    sys.exit(main())
